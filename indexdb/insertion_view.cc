// The insertion-order view of a table kept in its indexes (see insertion_view.h).
#include "indexdb/insertion_view.h"

#include <algorithm>
#include <numeric>

namespace lexi {

// Keeps row numbers, images and gone marks in three parallel arrays addressed by one slot number.
// Add fills the first two, so Sort must run before gone marks are read; it also sets the ascending
// order that Find's binary search needs and Append must keep. Removed rows keep their slots.
void InsertionView::Add(uint32_t row, const char* image) {
  rows_.push_back(row);
  images_.insert(images_.end(), image, image + image_size_);
}

void InsertionView::Sort() {
  if (std::is_sorted(rows_.begin(), rows_.end())) {
    gone_.assign(rows_.size(), false);
    return;
  }
  std::vector<uint32_t> order(rows_.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts slot numbers, not images, which are then copied once each: rows 7, 3, 5 give the order
  // 1, 2, 0.
  std::sort(order.begin(), order.end(),
            [this](uint32_t a, uint32_t b) { return rows_[a] < rows_[b]; });
  std::vector<uint32_t> rows(rows_.size());
  std::vector<char> images(images_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    rows[i] = rows_[order[i]];
    std::memcpy(images.data() + i * image_size_, images_.data() + order[i] * image_size_,
                image_size_);
  }
  rows_.swap(rows);
  images_.swap(images);
  gone_.assign(rows_.size(), false);
}

std::size_t InsertionView::Find(uint32_t row) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row);
  if (it == rows_.end() || *it != row) return rows_.size();
  return static_cast<std::size_t>(it - rows_.begin());
}

std::size_t InsertionView::NextFrom(std::size_t slot) const {
  while (slot < rows_.size() && gone_[slot]) ++slot;
  return slot < rows_.size() ? slot : rows_.size();
}

std::size_t InsertionView::PreviousFrom(std::size_t slot) const {
  if (slot >= rows_.size()) return rows_.size();
  while (gone_[slot]) {
    // Tested before the step down, because `slot` is unsigned and would wrap below 0.
    if (slot == 0) return rows_.size();
    --slot;
  }
  return slot;
}

void InsertionView::Append(uint32_t row, const char* image) {
  rows_.push_back(row);
  images_.insert(images_.end(), image, image + image_size_);
  gone_.push_back(false);
}

}  // namespace lexi

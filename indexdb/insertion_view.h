// The insertion order of a table whose rows are kept only in its indexes. No sub-database holds
// that order, but every index entry carries its row's number, so the view is made when a handle
// first asks for the order (SetIndex "" and a move): the rows of one index, sorted by row number,
// held in memory (row number and image, a few bytes more than the image a row). From then on
// the writes to the table keep it current (a new row at the end, a removed row marked gone, an
// updated row replaced), so positions in it stay valid while the file is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lexi {

class InsertionView {
 public:
  explicit InsertionView(std::size_t image_size) : image_size_(image_size) {}

  // Building: rows in any order, then Sort once.
  void Add(uint32_t row, const char* image);
  void Sort();

  std::size_t size() const { return rows_.size(); }  // slots, gone ones included
  uint32_t row(std::size_t slot) const { return rows_[slot]; }
  const char* image(std::size_t slot) const { return images_.data() + slot * image_size_; }
  bool gone(std::size_t slot) const { return gone_[slot]; }

  // The slot of `row`, or size() when the view holds no such row.
  std::size_t Find(uint32_t row) const;
  // The first slot from `slot` on (or back from it) that is not gone; size() when none (or
  // size() as well going back, past the first).
  std::size_t NextFrom(std::size_t slot) const;
  std::size_t PreviousFrom(std::size_t slot) const;
  std::size_t First() const { return NextFrom(0); }
  std::size_t Last() const { return rows_.empty() ? 0 : PreviousFrom(rows_.size() - 1); }

  // Keeping it current. REQUIRES for Append: `row` above every row held.
  void Append(uint32_t row, const char* image);
  void Remove(std::size_t slot) { gone_[slot] = true; }
  void Replace(std::size_t slot, const char* image) {
    std::memcpy(images_.data() + slot * image_size_, image, image_size_);
  }

 private:
  const std::size_t image_size_;
  std::vector<uint32_t> rows_;
  std::vector<char> images_;
  std::vector<bool> gone_;
};

}  // namespace lexi

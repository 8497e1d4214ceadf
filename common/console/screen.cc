/*
 * Packs foreground and background into one attribute byte and keeps a grid of 16-bit cells with a
 * cursor and a current colour. Printing writes at the cursor; filling the last column only sets a
 * waiting wrap, which the next character or line end turns into a move down or a scroll. Positions
 * are 1-based, and the cell setters ignore those outside the grid.
 */
#include "common/console/screen.h"

#include <algorithm>

#include "common/console/console.h"

namespace lexi {

int MakeAttr(int fore, int back) {
  // Foreground bit 16 becomes bit 7, which backgrounds 8-15 also set: (23, 1) and (7, 9) both give
  // 0x97, which SplitAttr returns as 23 and 1.
  return (fore & 15) | ((back & 15) * 16) | ((fore & 16) ? 128 : 0);
}

void MakeAttr(int fore, int back, int* attr) { *attr = MakeAttr(fore, back); }

void SplitAttr(int attr, int* fore, int* back) {
  *fore = (attr & 15) + ((attr & 128) ? 16 : 0);
  *back = (attr / 16) & 7;
}

namespace {
constexpr std::uint16_t Blank(int attr) {
  return static_cast<std::uint16_t>(' ' | ((attr & 0xFF) << 8));
}
}  // namespace

ScreenModel::ScreenModel() { cells_.fill(Blank(attr())); }

void ScreenModel::SetCell(int row, int col, std::uint16_t cell) {
  if (InRange(row, col)) cells_[Index(row, col)] = cell;
}

void ScreenModel::SetChar(int row, int col, unsigned char ch) {
  if (!InRange(row, col)) return;
  std::uint16_t& cell = cells_[Index(row, col)];
  cell = static_cast<std::uint16_t>((cell & 0xFF00) | ch);
}

void ScreenModel::SetAttr(int row, int col, int attr) {
  if (!InRange(row, col)) return;
  std::uint16_t& cell = cells_[Index(row, col)];
  cell = static_cast<std::uint16_t>((cell & 0x00FF) | ((attr & 0xFF) << 8));
}

int ScreenModel::row() const {
  // A wrap waiting on the bottom row has nowhere to point but the last cell.
  return (wrap_pending_ && row_ < kRows) ? row_ + 1 : row_;
}

int ScreenModel::col() const {
  if (!wrap_pending_) return col_;
  return row_ < kRows ? 1 : kCols;
}

void ScreenModel::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  wrap_pending_ = false;
}

void ScreenModel::SetColor(int fore, int back) {
  fore_ = fore & 31;
  back_ = back & 15;
}

int ScreenModel::attr() const { return MakeAttr(fore_, back_); }

void ScreenModel::PutChar(unsigned char ch) {
  // Resolving the wrap only now lets a character sit in row 25, column 80 without scrolling the
  // screen.
  if (wrap_pending_) LineEnd();
  cells_[Index(row_, col_)] = static_cast<std::uint16_t>(ch | (attr() << 8));
  if (col_ < kCols) {
    ++col_;
  } else {
    wrap_pending_ = true;
  }
}

void ScreenModel::LineEnd() {
  // Left set, the flag would make the next PutChar break the line again.
  wrap_pending_ = false;
  col_ = 1;
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void ScreenModel::BlankRestOfRow() {
  if (wrap_pending_) return;
  std::fill(cells_.begin() + Index(row_, col_), cells_.begin() + Index(row_, kCols) + 1,
            Blank(attr()));
}

void ScreenModel::Clear() {
  cells_.fill(Blank(attr()));
  row_ = 1;
  col_ = 1;
  wrap_pending_ = false;
}

void ScreenModel::ScrollUp() {
  // The ranges overlap, which std::copy allows because the destination begins before the source.
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), Blank(attr()));
}

}  // namespace lexi

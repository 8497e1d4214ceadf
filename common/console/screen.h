// The screen model: 25 rows of 80 cells (character in the low byte, attribute in the high byte,
// row by row, as in PC screen memory), the text cursor, and the current colour of ordinary
// printing with its wrapping and scrolling. Pure data: drawing it on a terminal is left to
// vt_renderer.h, and the program-wide instance lives in the console.
#pragma once

#include <array>
#include <cstdint>

namespace lexi {

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kCells = kRows * kCols;
  using Cells = std::array<std::uint16_t, kCells>;

  // A blank screen in light grey on black, cursor at (1, 1), shown.
  ScreenModel();

  static bool InRange(int row, int col) {
    return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
  }
  // REQUIRES: InRange(row, col).
  std::uint16_t Cell(int row, int col) const { return cells_[Index(row, col)]; }
  int Char(int row, int col) const { return Cell(row, col) & 0xFF; }
  int Attr(int row, int col) const { return Cell(row, col) >> 8; }
  // Cell writes off the screen are left out.
  void SetCell(int row, int col, std::uint16_t cell);
  void SetChar(int row, int col, unsigned char ch);
  void SetAttr(int row, int col, int attr);
  const Cells& cells() const { return cells_; }

  // The cursor. After a character lands in column 80 the cursor waits there for the next
  // character (which then goes to the next row) or a line end (one row down, not two), as the
  // PC console did; row() and col() then name where the next character goes.
  int row() const;
  int col() const;
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  // Clamps to the screen and drops a waiting wrap.
  void Locate(int row, int col);

  // Current colour of ordinary printing: fore 0-31, back 0-7.
  void SetColor(int fore, int back);
  int fore() const { return fore_; }
  int back() const { return back_; }
  int attr() const;

  // Ordinary printing of one character at the cursor in the current colour.
  void PutChar(unsigned char ch);
  // Line end: column 1 of the next row; on row 25 the screen scrolls up one row.
  void LineEnd();
  // Blanks the cells from the cursor to the end of its row in the current colour; nothing while
  // a wrap waits (the row is full). The cursor does not move.
  void BlankRestOfRow();
  // Blanks in the current colour everywhere; cursor to (1, 1).
  void Clear();
  // Rows 2-25 move up one; row 25 becomes blanks in the current colour.
  void ScrollUp();

 private:
  static int Index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  Cells cells_;
  int row_ = 1;
  int col_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = true;
  int fore_ = 7;
  int back_ = 0;
};

}  // namespace lexi

// How the lines of the text fall on the rows of the screen. A line takes as many columns as it
// has bytes, each tab going on to the next multiple of 8; every other byte (control characters
// included) is one cell showing its code page 437 glyph. With wrapping a line takes as many rows
// of 80 columns as it needs (at least one); cut, it takes one row and the rest is off to the
// right. A row of a wrapped line always starts at a multiple of 80 columns, which is a multiple
// of the tab width, so no tab is ever split between two rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "browsit/line_index.h"

namespace lexi {

inline constexpr std::size_t kTextCols = 80;
inline constexpr std::size_t kTabWidth = 8;

// The column after the bytes [begin, end) of a line, when `begin` lies at column `column`.
std::size_t ColumnAfter(const char* begin, const char* end, std::size_t column);

// The first byte of the line [begin, end) whose cells reach column `target` (the tab that
// covers it, or the byte at it), with the column that byte starts at; `end` with the line's
// width when the line is shorter.
struct ColumnStop {
  const char* byte;
  std::size_t column;
};
ColumnStop ByteAtColumn(const char* begin, const char* end, std::size_t target);

// One row of the screen's text: the line it belongs to and which of the line's rows it is.
struct TextPos {
  std::int64_t line = 1;
  std::size_t start = 0;  // offset of the line's first byte
  std::size_t row = 0;    // the row within a wrapped line (always 0 when lines are cut)
};

class TextRows {
 public:
  // REQUIRES: `lines` outlives this.
  TextRows(LineIndex* lines, bool wrap) : lines_(lines), wrap_(wrap) {}

  bool wrap() const { return wrap_; }
  LineIndex& lines() { return *lines_; }

  // Whether `p` names a row of the text (false for the one position of an empty text).
  bool Exists(const TextPos& p) const { return p.start < lines_->end(); }
  // The number of rows of the line starting at `start`.
  std::size_t RowsOf(std::size_t start);
  // The row of its line that the byte at `pos` lies on (0 when lines are cut).
  std::size_t RowOfByte(std::size_t line_start, std::size_t pos);
  // The column of the byte at `pos` in its line.
  std::size_t ColumnOfByte(std::size_t line_start, std::size_t pos) const;
  // Moves `p` one row down or up; false (and `p` unchanged) at the last or the first row.
  bool Down(TextPos* p);
  bool Up(TextPos* p);
  // The last row of the text; the first position for an empty text.
  TextPos LastRow();

 private:
  LineIndex* lines_;
  bool wrap_;
  // The width of the line measured last: a long line is measured once, not at every row.
  std::size_t measured_start_ = static_cast<std::size_t>(-1);
  std::size_t measured_rows_ = 1;
};

}  // namespace lexi

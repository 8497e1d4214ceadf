// Where the viewer stands in the text and how it moves: the row at the top of the 23 text rows,
// the sideways scroll of cut lines, and every movement the keys ask for (rows, pages, the ends,
// a line number, the next or previous marked word, a found text). Knows nothing of keys or the
// screen's cells; the key loop calls it and the screen drawing reads it.
//
// The top never goes below the last page by scrolling: the last row of the text stops at the
// bottom row. A jump to a line (opening at an item, `g`, a mark, a find) puts that line at the
// top even near the end, so the line asked for is always the first one shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "browsit/line_index.h"
#include "browsit/text_find.h"
#include "browsit/text_rows.h"
#include "browsit/word_marks.h"

namespace lexi {

inline constexpr int kTextRowCount = 23;

class BrowseView {
 public:
  // REQUIRES: `lines` and `marks` outlive the view.
  BrowseView(LineIndex* lines, bool wrap, const WordMarks* marks);

  // Opens at line `first` (line 1 for 0 or 1); a line beyond the end opens at the last page.
  // Then the first marked word at or after that line is brought into view.
  void Open(std::int64_t first);

  const TextPos& top() const { return top_; }
  std::size_t sideways() const { return sideways_; }
  TextRows& rows() { return rows_; }
  LineIndex& lines() { return *lines_; }
  const WordMarks& marks() const { return *marks_; }

  // The rows on the screen from the top, at most kTextRowCount (fewer at the end of the text).
  std::vector<TextPos> ScreenRows();
  // How much of the text lies above the end of the screen, in per cent of its bytes
  // (100 for an empty text and whenever the end of the text is on the screen).
  int Percent();

  void ScrollDown(int rows);
  void ScrollUp(int rows);
  void PageDown() { ScrollDown(kTextRowCount); }
  void PageUp() { ScrollUp(kTextRowCount); }
  void Home();
  void End();
  // Line `n` at the top; beyond the end the last page.
  void GoToLine(std::int64_t n);
  // Moves cut lines `columns` to the left (negative) or right; nothing when lines wrap.
  void Sideways(long columns);

  // The next (previous) line after (before) the top line holding a marked word goes to the top;
  // false when there is none.
  bool NextMark();
  bool PrevMark();

  enum class Found { kBelow, kWrapped, kNotFound };
  // Looks for `finder`'s text from the line after the top line to the end, then from the start
  // of the text (wrapping round); the line where it is found goes to the top.
  Found Find(const TextFinder& finder);

 private:
  // The line holding byte `pos` at the top, with its row and the sideways scroll showing it.
  void ShowAtTop(std::size_t pos, std::size_t length);
  // Scrolls only when the byte at `pos` is not on the screen already.
  void BringIntoView(std::size_t pos, std::size_t length);
  // The sideways scroll that shows columns [column, column + width) of a cut line.
  void ShowColumns(std::size_t column, std::size_t width);
  // Runs search(from, to) over the text from `from` on, a piece of about a megabyte at a time
  // (each ending at a line start, with the end of the text found in it), until it returns
  // something else than kNone, which it returns; kNone at the end of the text.
  template <typename Search>
  std::size_t SearchOnwards(std::size_t from, Search search);

  LineIndex* lines_;
  TextRows rows_;
  const WordMarks* marks_;
  TextPos top_;
  std::size_t sideways_ = 0;
};

}  // namespace lexi

/*
 * Composes the screen as cells of character and colour and hands them over in one call. DrawScreen
 * asks the view which text positions are showing, has each row built separately and copies it into
 * place, with blank rows where the text runs out. The title and key rows also report back where
 * the line figure and the prompt's cursor ended up. A text row takes two passes: characters first,
 * noting which byte each cell shows, then colours worked out per byte, so that all cells of a tab
 * change colour together.
 */
#include "browsit/screen_draw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "common/console/console.h"
#include "common/text/strings.h"

namespace lexi {
namespace {

using Row = std::array<std::uint16_t, kScreenCols>;

// The character sits in the low byte and the colour in the high byte: 0x41 with attribute 0x1F
// gives 0x1F41.
std::uint16_t Cell(unsigned char ch, int attr) {
  return static_cast<std::uint16_t>(ch | ((attr & 0xFF) << 8));
}

// Writes `text` into `row` from column `col` (0-based); returns the column after it.
int Put(Row* row, int col, std::string_view text, int attr) {
  for (char c : text) {
    // Columns off the row are skipped but still counted, so text may start left of the row or run
    // past its end, and the result may exceed the row's width.
    if (col >= 0 && col < kScreenCols) (*row)[col] = Cell(static_cast<unsigned char>(c), attr);
    ++col;
  }
  return col;
}

Row Blank(int attr) {
  Row row;
  row.fill(Cell(' ', attr));
  return row;
}

Row TitleRow(BrowseView& view, const ScreenFrame& frame, DrawnScreen* drawn) {
  Row row = Blank(kTitleAttr);
  std::string right;
  if (frame.has_item) {
    right += "Item " + IntToStr(frame.item_first) + "-" + IntToStr(frame.item_last) + "   ";
  }
  const std::string figure = "Line " + IntToStr(view.top().line);
  const std::string percent = IntToStr(view.Percent()) + "%";
  const int figure_at =
      kScreenCols - 1 - 6 - static_cast<int>(figure.size()) - static_cast<int>(right.size());
  Put(&row, figure_at, right, kTitleAttr);
  const int after = Put(&row, figure_at + static_cast<int>(right.size()), figure, kTitleAttr);
  Put(&row, kScreenCols - 1 - static_cast<int>(percent.size()), percent, kTitleAttr);
  // Put counts columns from 0 and DrawnScreen from 1, so the first column needs the + 1, while the
  // column after the figure is already its last one counted from 1.
  drawn->line_figure_first = figure_at + static_cast<int>(right.size()) + 1;
  drawn->line_figure_last = after;
  // The name on the left, its beginning dropped when it does not fit.
  const std::size_t room = static_cast<std::size_t>(std::max(0, figure_at - 3));
  std::string name = frame.name;
  if (name.size() > room) {
    // With room for 10, a longer name becomes "..." and its last 7 characters; with room for 3 or
    // fewer, a name that does not fit is left out altogether.
    name = room > 3 ? "..." + name.substr(name.size() - (room - 3)) : std::string();
  }
  Put(&row, 1, name, kTitleAttr);
  return row;
}

Row TextRow(BrowseView& view, const TextPos& pos, const ScreenFrame& frame) {
  LineIndex& lines = view.lines();
  const char* data = lines.data();
  const std::size_t line_end = lines.LineEnd(pos.start);
  const bool outside =
      frame.has_item && (pos.line < frame.item_first || pos.line > frame.item_last);
  const int base = outside ? kOutsideItemAttr : kTextAttr;
  Row row = Blank(base);

  // Row 2 of a wrapped line starts at column 160; cut lines all start at the view's sideways
  // offset.
  const std::size_t first_col = view.rows().wrap() ? pos.row * kTextCols : view.sideways();
  const ColumnStop stop = ByteAtColumn(data + pos.start, data + line_end, first_col);
  // Which byte of the text each cell shows (-1: none).
  std::array<std::size_t, kScreenCols> byte_of;
  byte_of.fill(static_cast<std::size_t>(-1));
  const char* p = stop.byte;
  std::size_t col = stop.column;
  for (; p < data + line_end && col < first_col + kTextCols; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const std::size_t width = c == '\t' ? (col / kTabWidth + 1) * kTabWidth - col : 1;
    for (std::size_t k = 0; k < width; ++k, ++col) {
      // A tab that begins left of the visible part still has its hidden cells counted here, so the
      // cells after it land in the right columns.
      if (col < first_col || col >= first_col + kTextCols) continue;
      row[col - first_col] = Cell(c == '\t' ? ' ' : c, base);
      byte_of[col - first_col] = static_cast<std::size_t>(p - data);
    }
  }
  const std::size_t seg_begin = static_cast<std::size_t>(stop.byte - data);
  const std::size_t seg_end = static_cast<std::size_t>(p - data);
  // An empty line, or one that ends left of the visible part, has no bytes to colour.
  if (seg_begin >= seg_end) return row;

  // The colour of each byte of the segment: the text's, a mark's, a found text's.
  std::vector<int> attr(seg_end - seg_begin, base);
  auto paint = [&](std::size_t begin, std::size_t end, int a) {
    for (std::size_t i = std::max(begin, seg_begin); i < std::min(end, seg_end); ++i) {
      attr[i - seg_begin] = a;
    }
  };
  for (const WordMarks::Mark& m :
       view.marks().MarksIn(data, pos.start, line_end, seg_begin, seg_end)) {
    paint(m.begin, m.end, kMarkAttrs[m.word % kMarkColourCount]);
  }
  // Painted after the marks, so the found text's colour wins where both cover a byte.
  if (frame.found != nullptr && !frame.found->empty()) {
    const std::size_t n = frame.found->size();
    // Starts up to n - 1 bytes early to catch a match that runs in over the row's left edge: for a
    // segment at 80 and n = 5 the search begins at 76. It does not go back before the line's
    // start, and the comparison with n keeps the unsigned subtraction from wrapping.
    std::size_t from = std::max(pos.start, seg_begin >= n ? seg_begin - (n - 1) : 0);
    const std::size_t to = std::min(line_end, seg_end + n - 1);
    for (;;) {
      const std::size_t at = frame.found->FindIn(data, from, to);
      if (at == TextFinder::kNone) break;
      paint(at, at + n, kFoundAttr);
      // Moving on by one byte rather than n also finds overlapping matches: "aa" in "aaa" colours
      // all three.
      from = at + 1;
    }
  }
  for (int c = 0; c < kScreenCols; ++c) {
    const std::size_t b = byte_of[static_cast<std::size_t>(c)];
    if (b == static_cast<std::size_t>(-1)) continue;
    row[static_cast<std::size_t>(c)] = Cell(
        static_cast<unsigned char>(row[static_cast<std::size_t>(c)] & 0xFF), attr[b - seg_begin]);
  }
  return row;
}

Row KeyRow(BrowseView& view, const ScreenFrame& frame, DrawnScreen* drawn) {
  if (frame.bottom == ScreenFrame::Bottom::kMessage) {
    Row row = Blank(kMessageAttr);
    Put(&row, 1, frame.bottom_text, kMessageAttr);
    return row;
  }
  Row row = Blank(kKeyRowAttr);
  if (frame.bottom == ScreenFrame::Bottom::kPrompt) {
    // Put's result counts from 0, so the + 1 makes it a 1-based column: ten characters end with
    // the cursor at column 12. A long prompt keeps it on the last column.
    drawn->cursor_col = std::min(kScreenCols, Put(&row, 1, frame.bottom_text, kKeyRowAttr) + 1);
    return row;
  }
  struct KeyHelp {
    const char* key;
    const char* what;
  };
  std::vector<KeyHelp> help = {{"Esc", "Quit"},  {"\x18\x19", ""}, {"PgUp PgDn", ""},
                               {"Home End", ""}, {"g", "Line"},    {"/", "Find"}};
  if (!view.marks().empty()) help.push_back({"n N", "Marks"});
  if (!view.rows().wrap()) help.push_back({"\x1b\x1a", "Sideways"});
  int col = 1;
  for (const KeyHelp& h : help) {
    col = Put(&row, col, h.key, kKeyNameAttr);
    if (*h.what != '\0') col = Put(&row, col + 1, h.what, kKeyRowAttr);
    col += 2;
  }
  return row;
}

}  // namespace

DrawnScreen DrawScreen(BrowseView& view, const ScreenFrame& frame) {
  DrawnScreen drawn;
  std::array<std::uint16_t, kScreenRows * kScreenCols> cells;
  auto place = [&](int screen_row, const Row& row) {
    // Screen rows count from 1 and cells from 0, so row 25 of 80 columns begins at cell 1920.
    std::copy(row.begin(), row.end(), cells.begin() + (screen_row - 1) * kScreenCols);
  };
  const std::vector<TextPos> shown = view.ScreenRows();
  place(1, TitleRow(view, frame, &drawn));
  for (int r = 0; r < kTextRowCount; ++r) {
    place(2 + r, static_cast<std::size_t>(r) < shown.size()
                     ? TextRow(view, shown[static_cast<std::size_t>(r)], frame)
                     : Blank(kTextAttr));
  }
  place(kScreenRows, KeyRow(view, frame, &drawn));
  RestoreRect(cells, 1, 1, kScreenRows, kScreenCols);
  return drawn;
}

}  // namespace lexi

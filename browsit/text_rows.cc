// Column arithmetic goes from tab to tab: the bytes between two tabs take one column each.
#include "browsit/text_rows.h"

#include <algorithm>
#include <cstring>

namespace lexi {
namespace {

const char* NextTab(const char* p, const char* end) {
  const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
  return tab == nullptr ? end : static_cast<const char*>(tab);
}

// A tab takes at least one column: from 7 it goes to 8, from 8 to 16.
std::size_t AfterTab(std::size_t column) { return (column / kTabWidth + 1) * kTabWidth; }

}  // namespace

std::size_t ColumnAfter(const char* begin, const char* end, std::size_t column) {
  const char* p = begin;
  while (p < end) {
    const char* tab = NextTab(p, end);
    column += static_cast<std::size_t>(tab - p);
    if (tab == end) break;
    column = AfterTab(column);
    p = tab + 1;
  }
  return column;
}

ColumnStop ByteAtColumn(const char* begin, const char* end, std::size_t target) {
  std::size_t column = 0;
  const char* p = begin;
  while (p < end) {
    const char* tab = NextTab(p, end);
    const std::size_t run = static_cast<std::size_t>(tab - p);
    if (column + run > target) return {p + (target - column), target};
    column += run;
    if (tab == end) break;
    const std::size_t after = AfterTab(column);
    // In "ab", tab, "c" with target 5, the tab covers columns 2 to 7, so it is returned with
    // column 2. The column returned can thus lie below the target, and the caller must skip the
    // cells in between.
    if (after > target) return {tab, column};
    column = after;
    p = tab + 1;
  }
  return {end, column};
}

std::size_t TextRows::RowsOf(std::size_t start) {
  if (!wrap_) return 1;
  // The cache holds one line, known by its start offset alone, so it relies on the text behind
  // that offset staying the same.
  if (start != measured_start_) {
    const char* data = lines_->data();
    const std::size_t width = ColumnAfter(data + start, data + lines_->LineEnd(start), 0);
    measured_start_ = start;
    // Rounds up: 160 columns give 2 rows and 161 give 3. An empty line measures 0 and is raised to
    // 1.
    measured_rows_ = std::max<std::size_t>(1, (width + kTextCols - 1) / kTextCols);
  }
  return measured_rows_;
}

std::size_t TextRows::ColumnOfByte(std::size_t line_start, std::size_t pos) const {
  const char* data = lines_->data();
  return ColumnAfter(data + line_start, data + pos, 0);
}

std::size_t TextRows::RowOfByte(std::size_t line_start, std::size_t pos) {
  if (!wrap_) return 0;
  // The cap matters for a position at the line's end: in a line of exactly 80 columns it has
  // column 80, which would be row 1 although only row 0 exists.
  return std::min(ColumnOfByte(line_start, pos) / kTextCols, RowsOf(line_start) - 1);
}

bool TextRows::Down(TextPos* p) {
  if (!Exists(*p)) return false;
  if (p->row + 1 < RowsOf(p->start)) {
    ++p->row;
    return true;
  }
  const std::size_t next = lines_->NextLineStart(p->start);
  if (next >= lines_->end()) return false;
  *p = TextPos{p->line + 1, next, 0};
  return true;
}

bool TextRows::Up(TextPos* p) {
  if (p->row > 0) {
    --p->row;
    return true;
  }
  if (p->start == 0 || !Exists(*p)) return false;
  // Going up enters the line above at its last row, so a wrapped line of 200 columns is entered at
  // row 2.
  const std::size_t prev = lines_->PrevLineStart(p->start);
  *p = TextPos{p->line - 1, prev, RowsOf(prev) - 1};
  return true;
}

TextPos TextRows::LastRow() {
  const std::int64_t count = lines_->LineCount();
  if (count == 0) return TextPos{};
  const std::size_t start = lines_->LineStart(count).value_or(0);
  // Rows count from 0 within a line, and RowsOf gives at least 1, so the subtraction cannot wrap.
  return TextPos{count, start, RowsOf(start) - 1};
}

}  // namespace lexi

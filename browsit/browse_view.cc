#include "browsit/browse_view.h"

#include <algorithm>
#include <limits>

namespace lexi {
namespace {

// Sideways, a found word is shown with this many columns of its line before it.
constexpr std::size_t kLeftContext = 20;

}  // namespace

BrowseView::BrowseView(LineIndex* lines, bool wrap, const WordMarks* marks)
    : lines_(lines), rows_(lines, wrap), marks_(marks) {}

std::size_t BrowseView::TextEndFrom(std::size_t from) {
  return lines_->ClipAtEnd(from, std::numeric_limits<std::size_t>::max());
}

void BrowseView::Open(std::int64_t first) {
  if (first > 1) {
    GoToLine(first);
  } else {
    Home();
  }
  if (marks_->empty() || !rows_.Exists(top_)) return;
  const std::size_t at = marks_->FindFirst(lines_->data(), top_.start, TextEndFrom(top_.start));
  if (at != WordMarks::kNone) BringIntoView(at, 1);
}

std::vector<TextPos> BrowseView::ScreenRows() {
  std::vector<TextPos> shown;
  if (!rows_.Exists(top_)) return shown;
  TextPos p = top_;
  shown.push_back(p);
  while (shown.size() < static_cast<std::size_t>(kTextRowCount) && rows_.Down(&p)) {
    shown.push_back(p);
  }
  return shown;
}

int BrowseView::Percent() {
  const std::size_t end = lines_->end();
  const std::vector<TextPos> shown = ScreenRows();
  if (end == 0 || shown.empty()) return 100;
  const TextPos& bottom = shown.back();
  std::size_t reached;
  if (bottom.row + 1 < rows_.RowsOf(bottom.start)) {
    const char* data = lines_->data();
    reached = static_cast<std::size_t>(
        ByteAtColumn(data + bottom.start, data + lines_->LineEnd(bottom.start),
                     (bottom.row + 1) * kTextCols)
            .byte -
        data);
  } else {
    reached = lines_->NextLineStart(bottom.start);
  }
  return static_cast<int>(std::min<std::size_t>(100, reached * 100 / lines_->end()));
}

void BrowseView::ScrollDown(int rows) {
  TextPos bottom = top_;
  for (int i = 1; i < kTextRowCount; ++i) {
    if (!rows_.Down(&bottom)) return;  // the end of the text is on the screen
  }
  for (int i = 0; i < rows && rows_.Down(&bottom); ++i) rows_.Down(&top_);
}

void BrowseView::ScrollUp(int rows) {
  for (int i = 0; i < rows && rows_.Up(&top_); ++i) {
  }
}

void BrowseView::Home() { top_ = TextPos{}; }

void BrowseView::End() {
  TextPos p = rows_.LastRow();
  for (int i = 1; i < kTextRowCount && rows_.Up(&p); ++i) {
  }
  top_ = p;
}

void BrowseView::GoToLine(std::int64_t n) {
  const std::optional<std::size_t> start = lines_->LineStart(std::max<std::int64_t>(n, 1));
  if (!start) {
    End();
    return;
  }
  top_ = TextPos{std::max<std::int64_t>(n, 1), *start, 0};
}

void BrowseView::Sideways(long columns) {
  if (rows_.wrap()) return;
  if (columns < 0) {
    const std::size_t back = static_cast<std::size_t>(-columns);
    sideways_ = sideways_ > back ? sideways_ - back : 0;
  } else {
    sideways_ += static_cast<std::size_t>(columns);
  }
}

void BrowseView::ShowColumns(std::size_t column, std::size_t width) {
  if (rows_.wrap()) return;
  const std::size_t end = column + std::min(width, kTextCols);
  if (column >= sideways_ && end <= sideways_ + kTextCols) return;
  sideways_ = column + width <= kTextCols ? 0 : (column - std::min(column, kLeftContext)) /
                                                     kTabWidth * kTabWidth;
}

void BrowseView::ShowAtTop(std::size_t pos, std::size_t length) {
  const LineIndex::Line line = lines_->LineAt(pos);
  const std::size_t row = rows_.RowOfByte(line.start, pos);
  // A wrapped line shows from its first row, unless the place lies further down than a screen.
  top_ = TextPos{line.number, line.start, row < static_cast<std::size_t>(kTextRowCount) ? 0 : row};
  ShowColumns(rows_.ColumnOfByte(line.start, pos), length);
}

void BrowseView::BringIntoView(std::size_t pos, std::size_t length) {
  const LineIndex::Line line = lines_->LineAt(pos);
  const std::size_t row = rows_.RowOfByte(line.start, pos);
  for (const TextPos& p : ScreenRows()) {
    if (p.start == line.start && p.row == row) {
      ShowColumns(rows_.ColumnOfByte(line.start, pos), length);
      return;
    }
  }
  ShowAtTop(pos, length);
}

bool BrowseView::NextMark() {
  if (marks_->empty() || !rows_.Exists(top_)) return false;
  const std::size_t from = lines_->NextLineStart(top_.start);
  const std::size_t at = marks_->FindFirst(lines_->data(), from, TextEndFrom(from));
  if (at == WordMarks::kNone) return false;
  ShowAtTop(at, 1);
  return true;
}

bool BrowseView::PrevMark() {
  if (marks_->empty() || !rows_.Exists(top_)) return false;
  const std::size_t at = marks_->FindLast(lines_->data(), 0, top_.start);
  if (at == WordMarks::kNone) return false;
  ShowAtTop(at, 1);
  return true;
}

BrowseView::Found BrowseView::Find(const TextFinder& finder) {
  if (finder.empty() || !rows_.Exists(top_)) return Found::kNotFound;
  const char* data = lines_->data();
  const std::size_t from = lines_->NextLineStart(top_.start);
  std::size_t at = finder.FindIn(data, from, TextEndFrom(from));
  if (at != TextFinder::kNone) {
    ShowAtTop(at, finder.size());
    return Found::kBelow;
  }
  // A text never spans a line end, so the lines up to the top line's end hold the rest.
  at = finder.FindIn(data, 0, from);
  if (at == TextFinder::kNone) return Found::kNotFound;
  ShowAtTop(at, finder.size());
  return Found::kWrapped;
}

}  // namespace lexi

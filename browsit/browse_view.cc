#include "browsit/browse_view.h"

#include <algorithm>

namespace lexi {
namespace {

// Sideways, a found word is shown with this many columns of its line before it.
constexpr std::size_t kLeftContext = 20;
// Searches look at the text this much at a time, finding the end of the text as they go, so
// that nothing beyond the place found is read.
constexpr std::size_t kSearchPiece = 1 << 20;
constexpr std::size_t kNowhere = WordMarks::kNone;
static_assert(WordMarks::kNone == TextFinder::kNone);

}  // namespace

BrowseView::BrowseView(LineIndex* lines, bool wrap, const WordMarks* marks)
    : lines_(lines), rows_(lines, wrap), marks_(marks) {}

template <typename Search>
std::size_t BrowseView::SearchOnwards(std::size_t from, Search search) {
  // Pieces end at line starts: no word and no found text spans a line end.
  while (from < lines_->end()) {
    std::size_t to = from + kSearchPiece;
    to = to >= lines_->end() ? lines_->end() : lines_->NextLineStart(to);
    to = lines_->ClipAtEnd(from, to);
    const std::size_t at = search(from, to);
    if (at != kNowhere) return at;
    lines_->DoneWith(from, to);
    from = to;
  }
  return kNowhere;
}

void BrowseView::Open(std::int64_t first) {
  if (first > 1) {
    GoToLine(first);
  } else {
    Home();
  }
  if (marks_->empty() || !rows_.Exists(top_)) return;
  const std::size_t at = SearchOnwards(top_.start, [&](std::size_t from, std::size_t to) {
    return marks_->FindFirst(lines_->data(), from, to);
  });
  if (at != kNowhere) BringIntoView(at, 1);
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
    reached = static_cast<std::size_t>(ByteAtColumn(data + bottom.start,
                                                    data + lines_->LineEnd(bottom.start),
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
  sideways_ = column + width <= kTextCols
                  ? 0
                  : (column - std::min(column, kLeftContext)) / kTabWidth * kTabWidth;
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
  const std::size_t at =
      SearchOnwards(lines_->NextLineStart(top_.start), [&](std::size_t from, std::size_t to) {
        return marks_->FindFirst(lines_->data(), from, to);
      });
  if (at == kNowhere) return false;
  ShowAtTop(at, 1);
  return true;
}

bool BrowseView::PrevMark() {
  if (marks_->empty() || !rows_.Exists(top_)) return false;
  // Backwards a piece at a time as well, each starting at a line start.
  std::size_t at = kNowhere;
  for (std::size_t to = top_.start; to > 0 && at == kNowhere;) {
    const std::size_t from = to > kSearchPiece ? lines_->NextLineStart(to - kSearchPiece) : 0;
    at = marks_->FindLast(lines_->data(), from, to);
    if (at == kNowhere) lines_->DoneWith(from, to);
    to = from;
  }
  if (at == kNowhere) return false;
  ShowAtTop(at, 1);
  return true;
}

BrowseView::Found BrowseView::Find(const TextFinder& finder) {
  if (finder.empty() || !rows_.Exists(top_)) return Found::kNotFound;
  const char* data = lines_->data();
  const std::size_t from = lines_->NextLineStart(top_.start);
  std::size_t at =
      SearchOnwards(from, [&](std::size_t a, std::size_t b) { return finder.FindIn(data, a, b); });
  if (at != kNowhere) {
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

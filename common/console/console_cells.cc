// The direct cell services: writes straight into the screen model's cells, never through the
// cursor or the current colour. Display pages and the retrace-synchronised (`fast` = 0) writes
// of the PC have no counterpart here; a terminal shows one page and never flickers.
#include <time.h>

#include <algorithm>
#include <climits>

#include "common/console/console.h"
#include "common/console/console_state.h"

namespace lexi {
namespace {

void SleepMicros(long long micros) {
  timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>((micros % 1000000) * 1000)};
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

// Calls `fn(row, col, index)` for each cell of the rectangle that lies on the screen, in
// reading order; `index` counts every cell of the whole rectangle, as a cell buffer does.
template <typename Fn>
void ForRect(int row1, int col1, int row2, int col2, Fn fn) {
  const long long width = static_cast<long long>(col2) - col1 + 1;
  for (int row = std::max(row1, 1); row <= std::min(row2, kScreenRows); ++row) {
    for (int col = std::max(col1, 1); col <= std::min(col2, kScreenCols); ++col) {
      fn(row, col, (static_cast<long long>(row) - row1) * width + (col - col1));
    }
  }
}

// The cell index of (row, col) in screen memory, or -1 when it lies off the screen's rows.
long long CellIndex(int row, int col) {
  return (static_cast<long long>(row) - 1) * kScreenCols + (static_cast<long long>(col) - 1);
}

}  // namespace

void PrintAt(std::string_view text, int row, int col, int attr, int /*page*/, bool /*fast*/) {
  if (text.empty()) return;
  ScreenModel& screen = Console().screen;
  // Text past column 80 goes on at the start of the next row, as in screen memory.
  long long index = CellIndex(row, col);
  for (char c : text) {
    if (index >= 0 && index < ScreenModel::kCells) {
      screen.SetCell(static_cast<int>(index / kScreenCols) + 1,
                     static_cast<int>(index % kScreenCols) + 1,
                     static_cast<std::uint16_t>(static_cast<unsigned char>(c) | ((attr & 0xFF) << 8)));
    }
    ++index;
  }
  SyncScreen();
}

void PrintCharsAt(std::string_view text, int row, int col, int /*page*/, bool /*fast*/) {
  if (text.empty()) return;
  ScreenModel& screen = Console().screen;
  long long index = CellIndex(row, col);
  for (char c : text) {
    if (index >= 0 && index < ScreenModel::kCells) {
      screen.SetChar(static_cast<int>(index / kScreenCols) + 1,
                     static_cast<int>(index % kScreenCols) + 1, static_cast<unsigned char>(c));
    }
    ++index;
  }
  SyncScreen();
}

void FillAttr(int row1, int col1, int row2, int col2, int attr, int /*page*/, bool /*fast*/) {
  ScreenModel& screen = Console().screen;
  ForRect(row1, col1, row2, col2,
          [&](int row, int col, long long) { screen.SetAttr(row, col, attr); });
  SyncScreen();
}

int RectCells(int row1, int col1, int row2, int col2) {
  const long long n = (static_cast<long long>(row2) - row1 + 1) * (static_cast<long long>(col2) - col1 + 1);
  return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

void SaveRect(std::span<std::uint16_t> buffer, int row1, int col1, int row2, int col2,
              int /*page*/, bool /*fast*/) {
  const ScreenModel& screen = Console().screen;
  const long long cells = std::max(0, RectCells(row1, col1, row2, col2));
  std::fill_n(buffer.begin(), std::min<long long>(cells, static_cast<long long>(buffer.size())),
              std::uint16_t{0x0720});
  ForRect(row1, col1, row2, col2, [&](int row, int col, long long index) {
    if (index < static_cast<long long>(buffer.size())) buffer[index] = screen.Cell(row, col);
  });
}

void RestoreRect(std::span<const std::uint16_t> buffer, int row1, int col1, int row2, int col2,
                 int /*page*/, bool /*fast*/) {
  ScreenModel& screen = Console().screen;
  ForRect(row1, col1, row2, col2, [&](int row, int col, long long index) {
    if (index < static_cast<long long>(buffer.size())) screen.SetCell(row, col, buffer[index]);
  });
  SyncScreen();
}

void ClearToEol() {
  ScreenModel& screen = Console().screen;
  const int row = screen.row();
  const int attr = screen.Attr(row, screen.col());
  for (int col = screen.col(); col <= kScreenCols; ++col) {
    screen.SetCell(row, col, static_cast<std::uint16_t>(' ' | (attr << 8)));
  }
  SyncScreen();
}

CursorState GetCursorState() {
  CursorState state;
  state.visible = Console().screen.cursor_visible() ? 1 : 0;
  return state;
}

VideoMode GetVideoMode() { return VideoMode{}; }
bool IsColorAdapter() { return true; }
bool HasEga() { return true; }
bool HasVga() { return true; }

void RetraceDelay(int n) {
  if (n <= 0 || Console().headless) return;
  SyncScreen();
  SleepMicros(static_cast<long long>(n + 1) * 1600);
}

void WaitTicks(int n) {
  if (n <= 0 || Console().headless) return;
  SyncScreen();
  // One tick of the PC clock: 1/18.2 s.
  SleepMicros(static_cast<long long>(n) * 1000000LL * 10 / 182);
}

}  // namespace lexi

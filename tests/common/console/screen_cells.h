// Test helpers over the headless screen: a screen filled with a pattern that no window draws,
// whole-screen snapshots, and rows of characters or attributes read back from the cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/console/console.h"

namespace lexi::testing {

using Cells = std::array<std::uint16_t, kScreenRows * kScreenCols>;

// Every cell of the screen, row by row (character low byte, attribute high byte).
inline Cells Snapshot() {
  Cells cells{};
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      cells[static_cast<size_t>((row - 1) * kScreenCols + col - 1)] =
          static_cast<std::uint16_t>(ScreenChar(row, col) | (ScreenAttr(row, col) << 8));
    }
  }
  return cells;
}

inline std::uint16_t CellAt(const Cells& cells, int row, int col) {
  return cells[static_cast<size_t>((row - 1) * kScreenCols + col - 1)];
}

// Letters and digits in attributes 0x11-0x7E (never 0 or 8, which shadows set), different
// from each neighbour, so that a changed or moved cell shows.
inline void FillPattern() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const char ch = static_cast<char>('0' + (row * 3 + col) % 75);
      PrintAt(std::string(1, ch), row, col, 0x11 + (row * 5 + col * 3) % 0x6E);
    }
  }
}

// The characters of row `row`, columns `col1`..`col2`.
inline std::string Chars(int row, int col1, int col2) {
  std::string text;
  for (int col = col1; col <= col2; ++col) text.push_back(static_cast<char>(ScreenChar(row, col)));
  return text;
}
inline std::string Chars(const Cells& cells, int row, int col1, int col2) {
  std::string text;
  for (int col = col1; col <= col2; ++col) {
    text.push_back(static_cast<char>(CellAt(cells, row, col) & 0xFF));
  }
  return text;
}

}  // namespace lexi::testing

#include "common/console/vt_renderer.h"

#include "common/text/cp437.h"

namespace lexi {
namespace {
// PC colour numbers to ANSI colour numbers (the PC has blue where ANSI has red).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

void VtRenderer::AppendSgr(int attr, std::string* out) {
  if (attr == sgr_) return;
  const int fore = attr & 15;
  const int back = (attr >> 4) & 7;
  *out += "\x1b[0;";
  if (fore >= 8 && bold_for_bright_) {
    *out += "1;3";
    *out += static_cast<char>('0' + kAnsi[fore - 8]);
  } else if (fore >= 8) {
    *out += "9";
    *out += static_cast<char>('0' + kAnsi[fore - 8]);
  } else {
    *out += "3";
    *out += static_cast<char>('0' + kAnsi[fore]);
  }
  *out += ";4";
  *out += static_cast<char>('0' + kAnsi[back]);
  if (attr & 128) *out += ";5";
  *out += 'm';
  sgr_ = attr;
}

void VtRenderer::AppendMove(int row, int col, std::string* out) {
  if (row == cursor_row_ && col == cursor_col_) return;
  *out += "\x1b[";
  *out += std::to_string(row);
  *out += ';';
  *out += std::to_string(col);
  *out += 'H';
  cursor_row_ = row;
  cursor_col_ = col;
}

std::string VtRenderer::Render(const ScreenModel& screen) {
  std::string out;
  const ScreenModel::Cells& cells = screen.cells();
  const bool full = !known_;
  if (full) {
    // The terminal's cursor and colours may be anything: set both before the first cell.
    sgr_ = -1;
    cursor_row_ = cursor_col_ = 0;
    cursor_visible_ = -1;
    out.reserve(ScreenModel::kCells * 4);
  }
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    const int base = (row - 1) * ScreenModel::kCols;
    int first = 0;
    int last = -1;
    for (int c = 0; c < ScreenModel::kCols; ++c) {
      if (full || cells[base + c] != shown_[base + c]) {
        if (last < 0) first = c;
        last = c;
      }
    }
    if (last < 0) continue;
    AppendMove(row, first + 1, &out);
    for (int c = first; c <= last; ++c) {
      const std::uint16_t cell = cells[base + c];
      AppendSgr(cell >> 8, &out);
      out += Cp437Glyph(static_cast<unsigned char>(cell & 0xFF));
      shown_[base + c] = cell;
    }
    // After the last column the terminal's cursor waits to wrap; a fresh move is needed.
    cursor_row_ = cursor_col_ = 0;
    if (last + 1 < ScreenModel::kCols) {
      cursor_row_ = row;
      cursor_col_ = last + 2;
    }
  }
  known_ = true;
  AppendMove(screen.row(), screen.col(), &out);
  const int visible = screen.cursor_visible() ? 1 : 0;
  if (visible != cursor_visible_) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  return out;
}

}  // namespace lexi

// Draws the screen model on a VT/xterm terminal. Keeps a copy of what the terminal shows and
// sends only the cells that changed: for each changed row one cursor move and the run of cells
// from its first to its last change, as UTF-8 glyphs of code page 437 with SGR colours (16 PC
// foregrounds, 8 backgrounds, blink). The screen occupies rows 1-25, columns 1-80 of the
// terminal; no alternate screen is used.
#pragma once

#include <string>

#include "common/console/screen.h"

namespace lexi {

class VtRenderer {
 public:
  // `bold_for_bright`: light foregrounds as bold + base colour (the Linux console) instead of
  // the 90-97 colours.
  explicit VtRenderer(bool bold_for_bright = false) : bold_for_bright_(bold_for_bright) {}

  // Forgets what the terminal shows: the next Render draws every cell.
  void Invalidate() { known_ = false; }

  // The bytes that bring the terminal from what it shows to `screen`, cursor position and
  // visibility included; empty when nothing changed. Afterwards the terminal is taken to show
  // `screen`.
  std::string Render(const ScreenModel& screen);

 private:
  void AppendSgr(int attr, std::string* out);
  void AppendMove(int row, int col, std::string* out);

  bool bold_for_bright_;
  bool known_ = false;
  ScreenModel::Cells shown_{};
  int sgr_ = -1;  // attribute the terminal's SGR state is set to; -1 unknown
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int cursor_visible_ = -1;
};

}  // namespace lexi

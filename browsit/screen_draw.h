// The viewer's screen: the title row (row 1: the file's name, the item's line range, the top
// line's number and how far into the file the screen reaches), the 23 text rows (rows 2-24), and
// the key row (row 25: the keys, or a message, or a prompt with what is typed). The whole screen
// is composed in a cell buffer and written in one piece, so the terminal gets one update a key.
//
// In the text rows an item's lines keep the text colour and the lines outside it are dimmed;
// marked words take their search word's colour, and the text of the last find shows reversed.
#pragma once

#include <cstdint>
#include <string>

#include "browsit/browse_view.h"
#include "browsit/text_find.h"

namespace lexi {

// Colour attributes (foreground + 16 * background, PC colours).
inline constexpr int kTitleAttr = 15 + 16 * 1;    // white on blue
inline constexpr int kTextAttr = 7;               // light grey on black
inline constexpr int kOutsideItemAttr = 8;        // dark grey on black
inline constexpr int kFoundAttr = 0 + 16 * 7;     // black on light grey
inline constexpr int kKeyRowAttr = 0 + 16 * 7;    // black on light grey
inline constexpr int kKeyNameAttr = 4 + 16 * 7;   // red on light grey
inline constexpr int kMessageAttr = 15 + 16 * 4;  // white on red
// The colours of the search words, by their order; the seventh word takes the first again.
inline constexpr int kMarkAttrs[] = {
    0 + 16 * 6,   // black on brown (yellow on most terminals)
    0 + 16 * 2,   // black on green
    0 + 16 * 3,   // black on cyan
    15 + 16 * 5,  // white on magenta
    15 + 16 * 4,  // white on red
    15 + 16 * 1,  // white on blue
};
inline constexpr int kMarkColourCount = sizeof kMarkAttrs / sizeof kMarkAttrs[0];

struct ScreenFrame {
  std::string name;  // the file's name as shown (code page 437)
  bool has_item = false;
  std::int64_t item_first = 0;
  std::int64_t item_last = 0;
  const TextFinder* found = nullptr;  // the last find's text, or nullptr

  enum class Bottom { kKeys, kMessage, kPrompt };
  Bottom bottom = Bottom::kKeys;
  std::string bottom_text;  // the message, or the prompt followed by what is typed
};

struct DrawnScreen {
  // Columns (1-based) of the title row's line figure ("Line 1234"): a click there asks for a
  // line number.
  int line_figure_first = 0;
  int line_figure_last = 0;
  int cursor_col = 1;  // after a prompt's text
};

DrawnScreen DrawScreen(BrowseView& view, const ScreenFrame& frame);

}  // namespace lexi

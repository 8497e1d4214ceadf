// BOXMENU: a list of lines in a framed window (drawn by WINDMAN) through which the user moves a
// highlight with the keyboard or the mouse and picks one line. The screen under the window and
// its shadow is saved before drawing and restored before returning, so the menu leaves the
// screen as it found it. Knows nothing of what the lines mean.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lexi {

// Shows items[1] .. the last non-empty item (items[0] is never shown; empty items before the
// last are blank lines that can be chosen) and returns the number of the chosen item, or 0 when
// the user backs out (Esc, the right button, Enter or a click on an empty list).
//   `mouse`: the button count from MouseReset; nonzero uses the mouse (a click on a line chooses
//     it, on a scroll arrow moves the list, and repeats about 18 times a second while held).
//   `top`, `left`, `bottom`: the first row, first column and last row of the list. The window
//     is always this tall; it is as wide as the longest item plus 2, at most 75 columns (longer
//     items are cut), and "...no items..." fits it when there is nothing to show. A `bottom`
//     above `top` counts as `top`.
//   `style`, `title_fore`, `title`, `explode`, `shadow`: passed to WINDMAN; `shadow` also
//     decides the rectangle saved and restored.
//   `frame_attr`: the frame and the scroll bar; `item_attr`: the lines; `sel_attr`: the
//     highlighted line and "...no items...".
// Keys: Up/Ctrl+E, Down/Ctrl+X, PgUp/Ctrl+R, PgDn/Ctrl+C, Home and End (within the window),
// Ctrl+PgUp/Ctrl+Q Ctrl+R and Ctrl+PgDn/Ctrl+Q Ctrl+C (the ends of the list), Enter, Esc. When
// no key can come any more (no terminal on stdin, or its input ended) the menu backs out.
// Parts of the window off the screen are left out and restored as they were. The text cursor
// is hidden while the menu is up and shown again afterwards when it was shown before.
int BOXMENU(int mouse, const std::vector<std::string>& items, int top, int left, int bottom,
            int style, int frame_attr, int item_attr, int sel_attr, int title_fore,
            std::string_view title, int explode, int shadow);

}  // namespace lexi

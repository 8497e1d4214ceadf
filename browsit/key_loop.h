// The viewer at the keyboard and the mouse: reads keys, clicks and wheel turns, moves the view,
// asks for a line number (g, or a click on the title row's line figure) or a text to find (/),
// shows short messages on the key row, and draws the screen after every key, until Esc or q.
#pragma once

#include <string_view>

#include "browsit/browse_view.h"
#include "browsit/screen_draw.h"

namespace lexi {

// Runs the viewer on the console until the user quits; then clears the key row and leaves the
// cursor at its start, the text still on the screen. `frame` gives the title row's name and
// the item.
void RunKeyLoop(BrowseView* view, const ScreenFrame& frame);

// For a file that cannot be shown: the title row, `message` (code page 437) on row 3 and
// "Press any key" on the key row; waits for a key or a click, then leaves as RunKeyLoop does.
void ShowMessageAndWait(std::string_view message);

}  // namespace lexi

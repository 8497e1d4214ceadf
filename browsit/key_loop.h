// The viewer at the keyboard and the mouse: reads keys, clicks and wheel turns, moves the view,
// asks for a line number (g, or a click on the title row's line figure) or a text to find (/),
// shows short messages on the key row, and draws the screen after every key, until Esc or q.
#pragma once

#include <memory>
#include <string_view>

#include "browsit/browse_view.h"
#include "browsit/screen_draw.h"

namespace lexi {

// The viewer's state at the keyboard: what is being typed at a prompt, the message on the key
// row, the last text found.
class KeyLoop {
 public:
  // `frame` gives the title row's name and the item. REQUIRES: `view` outlives the loop.
  KeyLoop(BrowseView* view, const ScreenFrame& frame);
  ~KeyLoop();
  KeyLoop(const KeyLoop&) = delete;
  KeyLoop& operator=(const KeyLoop&) = delete;

  // Draws the whole screen.
  void Draw();
  // Waits for one key, click or turn of the wheel, acts on it and draws the screen again;
  // false (nothing drawn) when it was Esc or q.
  bool Step();
  // Clears the key row and leaves the cursor at its start, the text still on the screen.
  void Finish();

 private:
  class State;
  std::unique_ptr<State> state_;
  bool mouse_;
};

// Draws the screen and steps until the user quits, then finishes.
void RunKeyLoop(BrowseView* view, const ScreenFrame& frame);

// For a file that cannot be shown: the title row, `message` (code page 437) on row 3 and
// "Press any key" on the key row; waits for a key or a click, then leaves as RunKeyLoop does.
void ShowMessageAndWait(std::string_view message);

}  // namespace lexi

// The console's program-wide state, shared by the files that implement console.h (printing and
// start-up, direct cell services, keyboard and mouse). Not for use outside the console.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "common/console/console.h"
#include "common/console/key_decoder.h"
#include "common/console/screen.h"
#include "common/console/vt_renderer.h"

namespace lexi {

struct ConsoleState {
  bool ready = false;
  bool headless = false;
  bool stdout_redirected = false;
  bool key_source = false;   // real: a terminal on stdin
  bool input_ended = false;  // real: the terminal reported the end of input
  bool can_draw = false;     // real: a terminal to draw the screen on
  bool mouse_capable = false;
  bool suspended = false;
  bool ended = false;  // the terminal was given back at the program's end

  ScreenModel screen;
  VtRenderer renderer{false};
  bool erase_terminal = false;  // the next drawing erases the whole terminal first
  std::function<void(std::string_view)> sink;  // headless drawing

  std::deque<InputEvent> events;  // decoded, not yet taken
  std::deque<InputEvent> later;   // headless: typed when the program asks (FeedKeysWhenAsked)
  KeyDecoder decoder;
  std::chrono::steady_clock::time_point pending_since{};
  std::chrono::steady_clock::time_point last_read{};  // real: last look at the terminal
  long long idle_polls = 0;  // headless: polls in a row that found nothing

  bool headless_mouse = false;
  bool mouse_found = false;  // the last MouseReset found a mouse
  int mouse_button_count = 0;
  int mouse_show = 0;
  bool mouse_reporting = false;
  MouseCounts presses;
  int wheel = 0;  // wheel notches not yet taken: negative up, positive down
  MouseHeld held;
  // Buttons pressed since MouseButtons last looked: a press and its release taken in one look at
  // the terminal (say while a menu asks for a key) still show once as held.
  MouseHeld pressed_unseen;
  CellPos pos;

  std::string printed;  // headless: the ordinary printing
};

// The state, with the console started (InitConsole) when it was not yet.
ConsoleState& Console();

// Sends the model's changes to the terminal (or the headless sink).
void SyncScreen();
// The text of ordinary printing as it goes to a redirected stdout (or the headless capture).
void EmitText(std::string_view cp437);
// A line end of ordinary printing, in the same stream.
void EmitLineEnd();
// Headless: when no event waits, the next one typed "when asked" comes now.
void ReleaseLaterEvent(ConsoleState& s);
// Switches mouse reporting, in the terminal when there is one.
void SetReporting(bool on);

}  // namespace lexi

// Keyboard and mouse. Terminal input is decoded into one queue of events in the order they
// came. Mouse events at the head of the queue are taken into the mouse state (pointer cell,
// held buttons, press counts) by every poll, but at most up to one press per poll, so that a
// press and its release arriving together are still seen as a held button once. Keys stay in
// the queue until read.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/console/console.h"
#include "common/console/console_state.h"
#include "common/text/cp437.h"
#include "common/console/terminal.h"

namespace lexi {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLoneEscWait = std::chrono::milliseconds(30);
constexpr auto kLookInterval = std::chrono::milliseconds(1);
// A headless test that polls this often in a row without feeding anything is stuck.
constexpr long long kHeadlessIdleLimit = 50'000'000;

[[noreturn]] void HeadlessStarved(const char* what) {
  std::fprintf(stderr, "headless console: %s, but no key or mouse event was fed\n", what);
  std::abort();
}

void AddEvents(ConsoleState& s, const std::vector<InputEvent>& decoded) {
  s.events.insert(s.events.end(), decoded.begin(), decoded.end());
}

// Reads what the terminal has (waiting at most `timeout_ms`) and decodes it. Looks without
// waiting at most once a millisecond: the indexer asks for Esc once per word row, and a system
// call per row would cost more than the row.
void ReadTerminal(ConsoleState& s, int timeout_ms) {
  if (s.headless || !s.key_source || s.input_ended) return;
  const auto now = Clock::now();
  if (timeout_ms == 0 && !s.decoder.Pending() && now - s.last_read < kLookInterval) return;
  s.last_read = now;
  char buffer[512];
  std::vector<InputEvent> decoded;
  for (;;) {
    const int n = TerminalRead(buffer, sizeof buffer, timeout_ms);
    if (n < 0) {
      s.input_ended = true;
      break;
    }
    if (n == 0) break;
    const bool was_pending = s.decoder.Pending();
    s.decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)), &decoded);
    if (s.decoder.Pending() && !was_pending) s.pending_since = Clock::now();
    timeout_ms = 0;
  }
  if (s.decoder.Pending() && (s.input_ended || Clock::now() - s.pending_since >= kLoneEscWait)) {
    s.decoder.Flush(&decoded);
  }
  AddEvents(s, decoded);
}

void ApplyMouse(ConsoleState& s, const InputEvent& e) {
  s.pos = CellPos{e.row, e.col};
  if (e.wheel != 0) {
    s.wheel += e.wheel;  // says nothing about the buttons
    return;
  }
  if (e.button < 0) {
    if (!e.down && !e.motion) s.held = MouseHeld{};
    return;
  }
  bool& held = e.button == 0 ? s.held.left : s.held.right;
  if (e.down) {
    held = true;
    (e.button == 0 ? s.pressed_unseen.left : s.pressed_unseen.right) = true;
    ++(e.button == 0 ? s.presses.left : s.presses.right);
  } else if (!e.motion) {
    held = false;
  }
}

// Takes new input and the mouse events at the head of the queue. While mouse reporting is on a
// menu or a pause is waiting in a polling loop: a look that finds nothing then waits up to a
// millisecond for input, so that the loop does not keep a processor busy.
void Pump(ConsoleState& s) {
  // Continued after a stop: a polling loop (a menu with the mouse) draws nothing by itself, so
  // the screen is drawn again here.
  if (TerminalRedrawPending()) SyncScreen();
  ReadTerminal(s, 0);
  if (s.events.empty() && s.mouse_reporting && !s.headless) ReadTerminal(s, 1);
  while (!s.events.empty() && s.events.front().kind == InputEvent::Kind::kMouse) {
    const InputEvent e = s.events.front();
    s.events.pop_front();
    ApplyMouse(s, e);
    if (e.down) break;
  }
  ReleaseLaterEvent(s);
  if (s.headless) {
    if (s.events.empty()) {
      if (++s.idle_polls > kHeadlessIdleLimit) HeadlessStarved("the program keeps polling");
    } else {
      s.idle_polls = 0;
    }
  }
}

bool KeyWaiting(const ConsoleState& s) {
  return !s.events.empty() && s.events.front().kind == InputEvent::Kind::kKey;
}

Key TakeKey(ConsoleState& s) {
  const Key key = s.events.front().key;
  s.events.pop_front();
  s.idle_polls = 0;
  return key;
}

// Blocks until input may have come: at most until a lone Esc is due, or `timeout_ms`.
void BlockForInput(ConsoleState& s, int timeout_ms) {
  SyncScreen();
  int wait = timeout_ms;
  if (s.decoder.Pending()) {
    const auto due = s.pending_since + kLoneEscWait - Clock::now();
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due).count());
    wait = std::max(0, (wait < 0) ? ms : std::min(wait, ms));
  }
  ReadTerminal(s, wait);
}

// True when no key can ever come again (no terminal on stdin, or its input ended).
bool NoKeySource(const ConsoleState& s) {
  return !s.headless && (!s.key_source || (s.input_ended && !s.decoder.Pending()));
}

void MouseAsked(ConsoleState& s) {
  if (s.mouse_found && !s.mouse_reporting) SetReporting(true);
}

}  // namespace

Key ReadKeyNow() {
  ConsoleState& s = Console();
  Pump(s);
  return KeyWaiting(s) ? TakeKey(s) : Key{};
}

bool KeyboardPresent() { return !NoKeySource(Console()); }

void DiscardKeys() {
  ConsoleState& s = Console();
  ReadTerminal(s, 0);
  std::vector<InputEvent> flushed;
  s.decoder.Flush(&flushed);
  AddEvents(s, flushed);
  std::deque<InputEvent> kept;
  for (const InputEvent& e : s.events) {
    if (e.kind == InputEvent::Kind::kMouse) kept.push_back(e);
  }
  s.events.swap(kept);
}

int MouseReset() {
  ConsoleState& s = Console();
  s.mouse_found = s.headless ? s.headless_mouse : s.mouse_capable;
  s.presses = MouseCounts{};
  s.wheel = 0;
  s.held = MouseHeld{};
  s.pressed_unseen = MouseHeld{};
  s.mouse_show = 0;
  if (!s.mouse_found) SetReporting(false);
  return s.mouse_found ? 2 : 0;
}

int& MouseButtonCount() { return Console().mouse_button_count; }

void MouseShow() {
  ConsoleState& s = Console();
  ++s.mouse_show;
  MouseAsked(s);
}

void MouseHide() { --Console().mouse_show; }

MouseCounts MousePresses() {
  ConsoleState& s = Console();
  MouseAsked(s);
  Pump(s);
  const MouseCounts counts = s.presses;
  s.presses = MouseCounts{};
  return counts;
}

MouseHeld MouseButtons() {
  ConsoleState& s = Console();
  MouseAsked(s);
  Pump(s);
  const MouseHeld held{s.held.left || s.pressed_unseen.left,
                       s.held.right || s.pressed_unseen.right};
  s.pressed_unseen = MouseHeld{};
  return held;
}

CellPos MousePos() {
  ConsoleState& s = Console();
  MouseAsked(s);
  Pump(s);
  return s.pos;
}

KeyOrClick WaitKeyOrClick(bool mouse, bool wheel) {
  ConsoleState& s = Console();
  if (mouse) MouseAsked(s);
  for (;;) {
    Pump(s);
    if (KeyWaiting(s)) {
      const Key key = TakeKey(s);
      return KeyOrClick{key.ch, key.scan, 0, 0};
    }
    if (mouse && (s.presses.left > 0 || s.presses.right > 0)) {
      const MouseCounts counts = s.presses;
      s.presses = MouseCounts{};
      return KeyOrClick{0, 0, counts.left, counts.right};
    }
    if (mouse && wheel && s.wheel != 0) {
      KeyOrClick turned;
      turned.wheel = s.wheel;
      s.wheel = 0;
      return turned;
    }
    if (!s.events.empty()) continue;  // mouse events still to take
    if (s.headless) HeadlessStarved("a key was waited for");
    // Nobody can answer: the wait ends as though Esc had been pressed.
    if (NoKeySource(s)) return KeyOrClick{kKeyEsc, 0, 0, 0};
    BlockForInput(s, -1);
  }
}

void SetMouseReporting(bool on) {
  Console();
  SetReporting(on);
}

void PauseSeconds(int n) {
  ConsoleState& s = Console();
  if (n <= 0 || s.headless) return;
  SyncScreen();
  const auto deadline = Clock::now() + std::chrono::seconds(n);
  if (NoKeySource(s)) {
    timespec ts{static_cast<time_t>(n), 0};
    while (::nanosleep(&ts, &ts) != 0) {
    }
    return;
  }
  for (;;) {
    Pump(s);
    if (KeyWaiting(s)) return;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero() || NoKeySource(s)) return;
    BlockForInput(s, static_cast<int>(
                         std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }
}

// ---------------------------------------------------------------------------------------------
// Feeding the headless console.

void FeedKeys(std::string_view terminal_bytes) {
  ConsoleState& s = Console();
  std::vector<InputEvent> decoded;
  s.decoder.Feed(terminal_bytes, &decoded);
  s.decoder.Flush(&decoded);
  AddEvents(s, decoded);
}

void ReleaseLaterEvent(ConsoleState& s) {
  if (!s.events.empty() || s.later.empty()) return;
  s.events.push_back(s.later.front());
  s.later.pop_front();
}

void FeedKeysWhenAsked(std::string_view terminal_bytes) {
  ConsoleState& s = Console();
  KeyDecoder decoder;
  std::vector<InputEvent> decoded;
  decoder.Feed(terminal_bytes, &decoded);
  decoder.Flush(&decoded);
  s.later.insert(s.later.end(), decoded.begin(), decoded.end());
}

void FeedKeyWhenAsked(int ch, int scan) {
  Console().later.push_back(InputEvent::MakeKey(ch, scan));
}

namespace {

InputEvent MouseEvent(int button, bool down, int row, int col) {
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.button = button;
  e.down = down;
  e.row = row;
  e.col = col;
  return e;
}

}  // namespace

void FeedMouseWhenAsked(int button, bool down, int row, int col) {
  Console().later.push_back(MouseEvent(button, down, row, col));
}

void FeedKey(int ch, int scan) { Console().events.push_back(InputEvent::MakeKey(ch, scan)); }

void FeedMouse(int button, bool down, int row, int col) {
  Console().events.push_back(MouseEvent(button, down, row, col));
}

}  // namespace lexi

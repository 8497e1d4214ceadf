// The console's single-field line input, the way the search prompt reads its answer: the
// field is typed at the cursor in the current colour and may run on over several rows; a
// comma makes the answer more than one field, which is refused with "Redo from start".
#include <stdio.h>

#include <cstdlib>
#include <string>

#include "common/console/console.h"
#include "common/console/console_state.h"

namespace lexi {
namespace {

constexpr size_t kMaxField = 255;

// Shows `text` from cell index `*start` on, blanking `old_len - text.size()` cells after it,
// and puts the cursor after it; scrolls when the field would run off the bottom.
void DrawField(ConsoleState& s, int* start, const std::string& text, size_t old_len) {
  ScreenModel& screen = s.screen;
  while (*start + static_cast<int>(text.size()) >= ScreenModel::kCells) {
    screen.ScrollUp();
    *start -= kScreenCols;
  }
  const int attr = screen.attr();
  for (size_t i = 0; i < std::max(old_len, text.size()); ++i) {
    const int index = *start + static_cast<int>(i);
    if (index < 0 || index >= ScreenModel::kCells) continue;
    const unsigned char ch = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    screen.SetCell(index / kScreenCols + 1, index % kScreenCols + 1,
                   static_cast<std::uint16_t>(ch | (attr << 8)));
  }
  const int end = std::max(0, *start + static_cast<int>(text.size()));
  screen.Locate(end / kScreenCols + 1, end % kScreenCols + 1);
  SyncScreen();
}

// True when the next event can be read without waiting for ever on nothing.
bool MoreTyping(ConsoleState& s) {
  for (;;) {
    ReleaseLaterEvent(s);
    if (s.events.empty() || s.events.front().kind != InputEvent::Kind::kMouse) break;
    s.events.pop_front();  // mouse reporting is off; stray reports mean nothing here
  }
  if (s.headless) return !s.events.empty();
  return s.key_source && !(s.input_ended && !s.decoder.Pending() && s.events.empty());
}

std::string TypeField(ConsoleState& s) {
  int start = (s.screen.row() - 1) * kScreenCols + (s.screen.col() - 1);
  std::string text;
  while (MoreTyping(s)) {
    const KeyOrClick k = WaitKeyOrClick(false);
    const size_t old_len = text.size();
    const int ch = k.ch;
    if (ch == kKeyEnter || ch == kKeyLineFeed) break;
    if (ch == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (ch == kKeyEsc) {
      text.clear();
    } else if (ch >= 32 && text.size() < kMaxField) {
      text.push_back(static_cast<char>(ch));
    } else {
      continue;
    }
    DrawField(s, &start, text, old_len);
  }
  return text;
}

// One line of stdin, UTF-8 turned into CP437; empty at the end of input.
std::string StdinLine(ConsoleState& s) {
  std::fflush(stdout);
  char* line = nullptr;
  size_t capacity = 0;
  const ssize_t n = ::getline(&line, &capacity, stdin);
  std::string bytes = n > 0 ? std::string(line, static_cast<size_t>(n)) : std::string();
  std::free(line);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  KeyDecoder decoder;
  std::vector<InputEvent> keys;
  decoder.Feed(bytes, &keys);
  decoder.Flush(&keys);
  std::string text;
  for (const InputEvent& e : keys) {
    if (e.kind == InputEvent::Kind::kKey && e.key.ch >= 32 && text.size() < kMaxField) {
      text.push_back(static_cast<char>(e.key.ch));
    }
  }
  // The answer shows on the screen as if typed.
  for (char c : text) s.screen.PutChar(static_cast<unsigned char>(c));
  return text;
}

}  // namespace

std::string LineInput() {
  ConsoleState& s = Console();
  SetReporting(false);
  SyncScreen();
  for (;;) {
    const std::string answer = (s.headless || s.key_source) ? TypeField(s) : StdinLine(s);
    EmitText(answer);
    EmitLineEnd();
    s.screen.LineEnd();
    SyncScreen();
    if (answer.find(',') == std::string::npos) return answer;
    PrintLine("Redo from start");
  }
}

}  // namespace lexi

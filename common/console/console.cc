// Start-up of the console and its ordinary printing. Every operation changes the screen model
// first and then draws the difference, so what a terminal shows and what ScreenChar/ScreenAttr
// read back are always the same screen.
#include "common/console/console.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/console/console_state.h"
#include "common/text/cp437.h"
#include "common/fs/process.h"
#include "common/console/terminal.h"

namespace lexi {
namespace {

ConsoleState g_console;

// Redirected output is flushed at a line end when a tenth of a second has passed since the last
// flush, so a log that someone watches (or a script that times the phases) sees the progress
// lines as they come, without a write for every line of a long run.
void FlushNowAndThen() {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last_flush;
  const Clock::time_point now = Clock::now();
  if (now - last_flush < std::chrono::milliseconds(100)) return;
  last_flush = now;
  std::fflush(stdout);
}

void EndConsole() {
  ConsoleState& s = g_console;
  if (!s.ready || s.headless || s.ended) return;
  s.ended = true;
  SyncScreen();
  std::fflush(stdout);
  RestoreTerminal();
}

}  // namespace

ConsoleState& Console() {
  if (!g_console.ready) InitConsole();
  return g_console;
}

void InitConsole() {
  ConsoleState& s = g_console;
  if (s.ready) return;
  s.ready = true;
  const TerminalSetup setup = OpenTerminal();
  s.stdout_redirected = !setup.stdout_tty;
  s.key_source = setup.stdin_tty;
  s.can_draw = setup.out_fd >= 0;
  s.mouse_capable = setup.mouse;
  s.renderer = VtRenderer(setup.linux_console);
  AtProgramEnd(&EndConsole);
  // Also for a program that leaves through exit() without the process start-up (a test
  // program): the terminal must never stay in raw mode.
  std::atexit(&EndConsole);
}

void SuspendConsole() {
  ConsoleState& s = Console();
  if (s.suspended) return;
  SyncScreen();
  SetReporting(false);
  if (!s.headless) {
    std::fflush(stdout);
    RestoreTerminal();
  }
  s.suspended = true;
}

void ResumeConsole() {
  ConsoleState& s = Console();
  if (!s.suspended) return;
  s.suspended = false;
  if (!s.headless) ResumeTerminal();
  // The other program drew over the screen: all of it is drawn again.
  s.renderer.Invalidate();
  SyncScreen();
}

namespace {

// The bytes of the next drawing: after a clear, the whole terminal is erased first (a terminal
// larger than 80 x 25 keeps nothing of what it showed) and every cell is drawn again.
std::string NextDrawing(ConsoleState& s) {
  if (!s.erase_terminal) return s.renderer.Render(s.screen);
  s.erase_terminal = false;
  s.renderer.Invalidate();
  return "\x1b[0m\x1b[2J" + s.renderer.Render(s.screen);
}

}  // namespace

void SyncScreen() {
  ConsoleState& s = g_console;
  if (s.headless) {
    if (s.sink && !s.suspended) {
      const std::string bytes = NextDrawing(s);
      if (!bytes.empty()) s.sink(bytes);
    }
    return;
  }
  if (!s.can_draw || s.suspended) return;
  if (TakeTerminalRedrawRequest()) s.renderer.Invalidate();
  TerminalWrite(NextDrawing(s));
}

void EmitText(std::string_view cp437) {
  ConsoleState& s = g_console;
  if (s.headless) {
    s.printed.append(cp437);
  } else if (s.stdout_redirected) {
    const std::string utf8 = Cp437ToUtf8(cp437);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  }
}

void EmitLineEnd() {
  ConsoleState& s = g_console;
  if (s.headless) {
    s.printed.push_back('\n');
  } else if (s.stdout_redirected) {
    std::fputc('\n', stdout);
    FlushNowAndThen();
  }
}

void SetReporting(bool on) {
  ConsoleState& s = g_console;
  if (on && !s.mouse_found) return;
  s.mouse_reporting = on;
  if (!s.headless && s.mouse_capable) SetTerminalMouseReporting(on);
}

// ---------------------------------------------------------------------------------------------

void Print(std::string_view text) {
  ConsoleState& s = Console();
  SetReporting(false);
  for (char c : text) s.screen.PutChar(static_cast<unsigned char>(c));
  EmitText(text);
  SyncScreen();
}

void PrintLine(std::string_view text) {
  ConsoleState& s = Console();
  SetReporting(false);
  for (char c : text) s.screen.PutChar(static_cast<unsigned char>(c));
  s.screen.LineEnd();
  EmitText(text);
  EmitLineEnd();
  SyncScreen();
}

void PrintLineToEnd(std::string_view text) {
  ConsoleState& s = Console();
  SetReporting(false);
  for (char c : text) s.screen.PutChar(static_cast<unsigned char>(c));
  s.screen.BlankRestOfRow();
  s.screen.LineEnd();
  EmitText(text);
  EmitLineEnd();
  SyncScreen();
}

void Locate(int row, int col) {
  Console().screen.Locate(row, col);
  SyncScreen();
}

int CursorRow() { return Console().screen.row(); }
int CursorCol() { return Console().screen.col(); }

void SetColor(int fore, int back) { Console().screen.SetColor(fore, back); }
int CurrentFore() { return Console().screen.fore(); }
int CurrentBack() { return Console().screen.back(); }

void ClearScreen() {
  ConsoleState& s = Console();
  SetReporting(false);
  s.screen.Clear();
  s.erase_terminal = true;
  SyncScreen();
}

void ShowCursor(bool visible) {
  Console().screen.set_cursor_visible(visible);
  SyncScreen();
}

int ScreenChar(int row, int col) {
  const ScreenModel& screen = Console().screen;
  return ScreenModel::InRange(row, col) ? screen.Char(row, col) : 0;
}

int ScreenAttr(int row, int col) {
  const ScreenModel& screen = Console().screen;
  return ScreenModel::InRange(row, col) ? screen.Attr(row, col) : 0;
}

bool StdoutRedirected() { return Console().stdout_redirected; }

// ---------------------------------------------------------------------------------------------
// Headless console.

void UseHeadlessConsole(bool stdout_redirected) {
  ConsoleState& s = g_console;
  if (s.ready && !s.headless) EndConsole();
  s = ConsoleState();
  s.ready = true;
  s.headless = true;
  s.stdout_redirected = stdout_redirected;
}

void SetHeadlessMouse(bool present) { Console().headless_mouse = present; }

void SetHeadlessTerminalSink(std::function<void(std::string_view)> sink) {
  ConsoleState& s = Console();
  s.sink = std::move(sink);
  s.renderer.Invalidate();
}

const std::string& PrintedText() { return Console().printed; }

void ClearPrintedText() { Console().printed.clear(); }

std::vector<std::string> PrintedLines() {
  std::vector<std::string> lines;
  const std::string& text = Console().printed;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string ScreenText(int row) {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  const ScreenModel& screen = Console().screen;
  for (int col = 1; col <= kScreenCols; ++col) {
    text.push_back(static_cast<char>(screen.Char(row, col)));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool MouseReportingOn() { return Console().mouse_reporting; }

}  // namespace lexi

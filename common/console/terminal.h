// The host terminal under the console: which of stdin and stdout are terminals, the raw
// keyboard mode (non-canonical, no echo, Ctrl+Q and Ctrl+S passed through, Ctrl+C and Ctrl+Z
// kept as signals) and its restore at every way out, reading input bytes, writing output, xterm
// mouse reporting, and Ctrl+Z / fg (SIGTSTP restores and stops; SIGCONT puts raw mode back and
// asks the console for a full redraw). One terminal per program; the console owns it.
#pragma once

#include <cstddef>
#include <string_view>

namespace lexi {

struct TerminalSetup {
  bool stdin_tty = false;   // keys come from the terminal on stdin
  bool stdout_tty = false;  // stdout is a terminal
  int out_fd = -1;          // where the screen is drawn: stdout, /dev/tty, or -1 nowhere
  bool linux_console = false;  // TERM names the Linux console (bright colours as bold)
  bool mouse = false;          // a terminal on stdin whose TERM is set and not "dumb"
};

// Detects the terminal, puts a terminal on stdin into raw mode, installs the SIGTSTP/SIGCONT
// handlers and registers the restore with the program-end hooks and the signal cleanups.
// Call once.
TerminalSetup OpenTerminal();

// Writes `bytes` to the screen's terminal: one write() call, repeated only for what a terminal
// did not take at once.
void TerminalWrite(std::string_view bytes);

// Reads input bytes from the terminal on stdin, waiting at most `timeout_ms` (-1 for ever,
// 0 not at all). Returns the number read, 0 when none came in time or a signal came, -1 at the
// end of input.
int TerminalRead(char* buffer, std::size_t size, int timeout_ms);

// Switches xterm mouse reporting (modes 1000 and 1006) on or off; sends only a change.
void SetTerminalMouseReporting(bool on);

// Puts the terminal back in the mode it had at start (mouse reporting off, colours reset,
// cursor shown); SuspendedTerminal() is then true until ResumeTerminal.
void RestoreTerminal();
// Raw mode again after RestoreTerminal.
void ResumeTerminal();

// True once after the program was continued (SIGCONT): the screen must be drawn again whole.
bool TakeTerminalRedrawRequest();
// Whether that request is waiting, without taking it.
bool TerminalRedrawPending();

}  // namespace lexi

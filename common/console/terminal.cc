// Signal safety: the restore that runs from signal handlers uses only tcsetattr() and write()
// on values prepared beforehand (the saved terminal modes, the file descriptors, fixed byte
// strings), so it can run at any moment, even in the middle of a console call.
#include "common/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/fs/process.h"

namespace lexi {
namespace {

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
// CAN first: it ends an escape sequence that a signal may have cut in half.
constexpr char kReset[] = "\x18\x1b[0m\x1b[?25h";

struct TerminalState {
  bool open = false;
  bool raw_wanted = false;  // raw mode belongs on (not suspended for a child program)
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
};
TerminalState g_term;
volatile sig_atomic_t g_mouse_on = 0;
volatile sig_atomic_t g_redraw = 0;

void WriteRaw(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

bool InForeground() {
  return g_term.in_fd >= 0 && ::tcgetpgrp(g_term.in_fd) == ::getpgrp();
}

// Async-signal-safe: puts the terminal back as it was at start.
void RestoreForSignal() {
  if (!g_term.open) return;
  if (g_term.out_fd >= 0) {
    if (g_mouse_on) WriteRaw(g_term.out_fd, kMouseOff, sizeof kMouseOff - 1);
    WriteRaw(g_term.out_fd, kReset, sizeof kReset - 1);
  }
  if (g_term.in_fd >= 0) ::tcsetattr(g_term.in_fd, TCSADRAIN, &g_term.saved);
}

void ReapplyRaw() {
  if (g_term.in_fd >= 0 && InForeground()) ::tcsetattr(g_term.in_fd, TCSADRAIN, &g_term.raw);
  if (g_mouse_on && g_term.out_fd >= 0) WriteRaw(g_term.out_fd, kMouseOn, sizeof kMouseOn - 1);
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (g_term.raw_wanted) {
    ReapplyRaw();
    g_redraw = 1;
  }
  errno = saved_errno;
}

void OnStop(int sig) {
  const int saved_errno = errno;
  RestoreForSignal();
  // Stop for real with the default action, then take the signal back once continued.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  struct sigaction act {};
  act.sa_handler = OnStop;
  sigemptyset(&act.sa_mask);
  ::sigaction(sig, &act, nullptr);
  // Here the program was continued, or never stopped (the kernel drops the stop for an
  // orphaned process group): either way the console's mode belongs on again.
  if (g_term.raw_wanted) {
    ReapplyRaw();
    g_redraw = 1;
  }
  errno = saved_errno;
}

void InstallStopHandlers() {
  struct sigaction act {};
  sigemptyset(&act.sa_mask);
  act.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &act, nullptr);
  act.sa_handler = OnContinue;
  act.sa_flags = SA_RESTART;
  ::sigaction(SIGCONT, &act, nullptr);
}

bool TermAllowsMouse() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

TerminalSetup OpenTerminal() {
  TerminalSetup setup;
  setup.stdin_tty = ::isatty(0) == 1;
  setup.stdout_tty = ::isatty(1) == 1;
  const char* term = std::getenv("TERM");
  setup.linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  // A program started in the background (`leximill ... > log &`) leaves the terminal to the
  // user: no raw mode, no keys, and no drawing on it unless stdout is the terminal itself.
  if (setup.stdin_tty && ::tcgetpgrp(0) != ::getpgrp()) setup.stdin_tty = false;
  if (setup.stdout_tty) {
    setup.out_fd = 1;
  } else if (setup.stdin_tty) {
    // Output redirected but a user at the keyboard: the screen is still shown on the terminal.
    setup.out_fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  g_term.out_fd = setup.out_fd;
  if (setup.stdin_tty && ::tcgetattr(0, &g_term.saved) == 0) {
    g_term.in_fd = 0;
    g_term.raw = g_term.saved;
    g_term.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    g_term.raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    g_term.raw.c_cc[VMIN] = 1;
    g_term.raw.c_cc[VTIME] = 0;
  } else {
    setup.stdin_tty = false;
  }
  setup.mouse = setup.stdin_tty && setup.out_fd >= 0 && TermAllowsMouse();
  g_term.open = true;
  AddSignalCleanup(&RestoreForSignal);
  InstallSignalHandlers();
  if (g_term.in_fd >= 0) {
    InstallStopHandlers();
    ResumeTerminal();
  }
  return setup;
}

void TerminalWrite(std::string_view bytes) {
  if (g_term.out_fd >= 0 && !bytes.empty()) WriteRaw(g_term.out_fd, bytes.data(), bytes.size());
}

int TerminalRead(char* buffer, std::size_t size, int timeout_ms) {
  if (g_term.in_fd < 0) return -1;
  pollfd p{g_term.in_fd, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  if (r <= 0) return 0;  // timeout, or a signal (the caller looks again)
  const ssize_t n = ::read(g_term.in_fd, buffer, size);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

void SetTerminalMouseReporting(bool on) {
  if ((g_mouse_on != 0) == on || g_term.out_fd < 0 || g_term.in_fd < 0) return;
  g_mouse_on = on ? 1 : 0;
  if (on) {
    WriteRaw(g_term.out_fd, kMouseOn, sizeof kMouseOn - 1);
  } else {
    WriteRaw(g_term.out_fd, kMouseOff, sizeof kMouseOff - 1);
  }
}

void RestoreTerminal() {
  if (!g_term.open) return;
  g_term.raw_wanted = false;
  SetTerminalMouseReporting(false);
  RestoreForSignal();
}

void ResumeTerminal() {
  if (g_term.in_fd < 0) return;
  g_term.raw_wanted = true;
  ReapplyRaw();
}

bool TerminalRedrawPending() { return g_redraw != 0; }

bool TakeTerminalRedrawRequest() {
  if (!g_redraw) return false;
  g_redraw = 0;
  return true;
}

}  // namespace lexi

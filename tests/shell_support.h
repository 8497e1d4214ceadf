// Small helpers for tests that drive programs through a shell, such as the tmux tests: run a
// command and take its output, quote a word for sh, tell whether tmux is installed, and run a
// program in a tmux pane of its own.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace lexi::testing {

// Runs `command` through sh and returns what it printed on stdout; `*status` gets the wait
// status when asked for.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int st = ::pclose(p);
  if (status != nullptr) *status = st;
  return out;
}

// `s` as one sh word in single quotes.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveTmux() {
  int status = 0;
  Shell("tmux -V >/dev/null 2>&1", &status);
  return status == 0;
}

// One 80 x 25 tmux pane on a private tmux server running `command` through sh; the pane stays
// open after the command ends (showing "EXIT=<code>") so that its screen can still be read.
class TmuxSession {
 public:
  explicit TmuxSession(const std::string& command) {
    static int count = 0;
    socket_ = "lexi_t_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    const std::string inner = command + "; echo EXIT=$?; exec cat";
    Tmux("new-session -d -x 80 -y 25 -s t " + Quote("sh -c " + Quote(inner)));
  }
  ~TmuxSession() { Tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string Tmux(const std::string& args) {
    return Shell("TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  // Keys by tmux name ("Enter", "Escape") or literal text (`literal` true).
  void Keys(const std::string& keys, bool literal = false) {
    Tmux(std::string("send-keys -t t ") + (literal ? "-l " + Quote(keys) : keys));
  }
  std::string Screen() { return Tmux("capture-pane -p -t t"); }
  // The screen with its colours as SGR sequences.
  std::string ColourScreen() { return Tmux("capture-pane -e -p -t t"); }
  // The 25 rows of the screen.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const std::string screen = Screen();
    std::size_t start = 0;
    while (start < screen.size() && rows.size() < 25) {
      std::size_t end = screen.find('\n', start);
      if (end == std::string::npos) end = screen.size();
      rows.push_back(screen.substr(start, end - start));
      start = end + 1;
    }
    rows.resize(25);
    return rows;
  }
  // The pane terminal's modes (stty -g), to compare before and after a program ran there.
  std::string Modes() {
    std::string tty = Tmux("display -p -t t '#{pane_tty}'");
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
    std::string modes = Shell("stty -g -F " + tty + " 2>&1");
    while (!modes.empty() && modes.back() == '\n') modes.pop_back();
    return modes;
  }

  // Polls the screen until `text` shows; false (with the screen) after about 30 s.
  bool WaitFor(const std::string& text, std::string* screen = nullptr) {
    for (int i = 0; i < 3000; ++i) {
      std::string now = Screen();
      if (now.find(text) != std::string::npos) {
        if (screen != nullptr) *screen = now;
        return true;
      }
      ::usleep(10000);
    }
    if (screen != nullptr) *screen = Screen();
    return false;
  }

  // Polls the screen until `a` and `b` show at once; false after about 30 s.
  bool WaitForBoth(const std::string& a, const std::string& b) {
    for (int i = 0; i < 3000; ++i) {
      const std::string now = Screen();
      if (now.find(a) != std::string::npos && now.find(b) != std::string::npos) return true;
      ::usleep(10000);
    }
    return false;
  }

 private:
  std::string socket_;
};

}  // namespace lexi::testing

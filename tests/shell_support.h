// Small helpers for tests that drive programs through a shell, such as the tmux tests: run a
// command and take its output, quote a word for sh, and tell whether tmux is installed.
#pragma once

#include <array>
#include <cstdio>
#include <string>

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

}  // namespace lexi::testing

// Command line, program path, exit code, program-end hooks and signal handlers.
#include "common/fs/process.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/fs/dos_names.h"
#include "common/text/ascii.h"

namespace lexi {
namespace {

// One program-wide state object, reached through State(), carries the command line, program path,
// exit code and end hooks between calls. InitProcess fills it and installs the exit handler.
// EndProgram and a return from main both lead to RunEndHooks, where the ending flag keeps the
// hooks from running twice. A handled signal bypasses that route and leaves through _exit.
constexpr size_t kMaxCommandTail = 128;

struct ProcessState {
  std::string command_line;
  std::string program_host_path;
  std::vector<std::function<void()>> end_hooks;
  bool exit_code_set = false;
  int exit_code = 0;
  bool exit_handler_installed = false;
  bool ending = false;
  bool exiting_with_final_code = false;  // EndProgram has passed the final code to exit()
};

ProcessState& State() {
  static ProcessState* state = new ProcessState();  // never destroyed: used from exit handlers
  return *state;
}

void RunEndHooks() {
  ProcessState& state = State();
  if (state.ending) return;
  state.ending = true;
  // A hook may register another one; take them off the list one at a time.
  while (!state.end_hooks.empty()) {
    // The hook leaves the list before it is called, so a push_back it makes cannot move or destroy
    // the function being run. A hook it registers runs next, ahead of older ones.
    std::function<void()> hook = std::move(state.end_hooks.back());
    state.end_hooks.pop_back();
    if (hook) hook();
  }
  // Needed before the _exit in ExitHandler, which does not flush stdio buffers.
  std::fflush(nullptr);
}

// Runs at exit() and at a return from main: the hooks, then the code given to SetExitCode.
void ExitHandler() {
  RunEndHooks();
  ProcessState& state = State();
  // After SetExitCode(3), a return of 0 from main has already fixed status 0, so only _exit can
  // still report 3. It also skips exit handlers registered before this one.
  if (state.exit_code_set && !state.exiting_with_final_code) _exit(state.exit_code & 0xFF);
}

void InstallExitHandler() {
  ProcessState& state = State();
  if (state.exit_handler_installed) return;
  state.exit_handler_installed = true;
  std::atexit(ExitHandler);
}

void HandleSignal(int sig) {
  RunSignalCleanups();
  _exit(128 + sig);
}

}  // namespace

void InitProcess(int argc, char** argv) {
  ProcessState& state = State();
  state.command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) state.command_line += ' ';
    state.command_line += argv[i];
  }
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  state.program_host_path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  InstallExitHandler();
}

void EndProgram(int code) {
  RunEndHooks();
  ProcessState& state = State();
  state.exiting_with_final_code = true;
  std::exit((state.exit_code_set ? state.exit_code : code) & 0xFF);
}

void AtProgramEnd(std::function<void()> hook) { State().end_hooks.push_back(std::move(hook)); }

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = HandleSignal;
  sigemptyset(&action.sa_mask);
  // Blocking all three signals during the handler keeps a second one from interrupting the
  // cleanups.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

void SetExitCode(int code) {
  ProcessState& state = State();
  state.exit_code_set = true;
  state.exit_code = code & 0xFF;
  InstallExitHandler();
}

std::string CommandTail() {
  const std::string& line = State().command_line;
  // The 1 counts the leading blank: 126 characters give a tail of 127, while 127 give an empty
  // one.
  if (line.empty() || line.size() + 1 >= kMaxCommandTail) return "";
  return " " + line;
}

std::string CommandLine() { return State().command_line; }

std::string UpperCommandLine() { return UpperAscii(State().command_line); }

std::string ProgramPath() {
  const std::string& host = State().program_host_path;
  if (host.empty()) return "";
  return UpperAscii(DosPath(host));
}

std::string ProgramHostPath() { return State().program_host_path; }

}  // namespace lexi

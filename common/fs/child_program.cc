// RunProgram: PATH lookup, posix_spawn, and the wait with SIGINT and SIGQUIT held off.
#include "common/fs/child_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace lexi {
namespace {

// The directories a bare program name is looked for in.
std::string SearchPath() {
  if (const char* path = std::getenv("PATH")) return path;
  const size_t n = confstr(_CS_PATH, nullptr, 0);
  std::string path(n, '\0');
  if (n > 0) confstr(_CS_PATH, path.data(), n);
  if (!path.empty() && path.back() == '\0') path.pop_back();
  return path;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file to run for `name`, or the outcome when there is none: kNotFound when no file of that
// name exists on the path, kFailed with EACCES when files exist but none may be executed.
bool FindProgram(const std::string& name, std::string* file, ProgramOutcome* none) {
  if (name.find('/') != std::string::npos) {
    *file = name;
    return true;
  }
  const std::string path = SearchPath();
  bool seen = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    const std::string candidate = dir.empty() ? name : dir + "/" + name;
    if (!IsRegularFile(candidate)) continue;
    if (access(candidate.c_str(), X_OK) == 0) {
      // A bare candidate (empty PATH entry) must not be looked up again by the spawn.
      *file = dir.empty() ? "./" + name : candidate;
      return true;
    }
    seen = true;
  }
  *none = seen ? ProgramOutcome{ProgramOutcome::kFailed, 0, EACCES}
               : ProgramOutcome{ProgramOutcome::kNotFound, 0, ENOENT};
  return false;
}

// Ignores SIGINT and SIGQUIT for its lifetime and restores what was there before; the child gets
// their default handling unless this process ignored them already when the call began.
class InterruptsHeldOff {
 public:
  InterruptsHeldOff() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
    sigemptyset(&child_defaults_);
    if (old_int_.sa_handler != SIG_IGN) sigaddset(&child_defaults_, SIGINT);
    if (old_quit_.sa_handler != SIG_IGN) sigaddset(&child_defaults_, SIGQUIT);
  }
  ~InterruptsHeldOff() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  InterruptsHeldOff(const InterruptsHeldOff&) = delete;
  InterruptsHeldOff& operator=(const InterruptsHeldOff&) = delete;

  const sigset_t& child_defaults() const { return child_defaults_; }
  const sigset_t& mask() const { return mask_; }

 private:
  struct sigaction old_int_ = {};
  struct sigaction old_quit_ = {};
  sigset_t mask_;
  sigset_t child_defaults_;
};

int Spawn(const std::string& file, const std::vector<std::string>& args,
          const InterruptsHeldOff& held, pid_t* pid) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  int error = posix_spawnattr_init(&attr);
  if (error != 0) return error;
  error = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attr, &held.child_defaults());
  if (error == 0) error = posix_spawnattr_setsigmask(&attr, &held.mask());
  // posix_spawn, not posix_spawnp: the lookup is done, and a file that is not a program must
  // never be handed to a shell.
  if (error == 0) error = posix_spawn(pid, file.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return error;
}

}  // namespace

ProgramOutcome RunProgram(const std::vector<std::string>& args) {
  if (args.empty()) return {ProgramOutcome::kFailed, 0, EINVAL};
  if (args[0].empty()) return {ProgramOutcome::kNotFound, 0, ENOENT};
  std::string file;
  ProgramOutcome none;
  if (!FindProgram(args[0], &file, &none)) return none;
  std::fflush(nullptr);

  InterruptsHeldOff held;
  pid_t pid = 0;
  const int error = Spawn(file, args, held, &pid);
  if (error == ENOENT || error == ENOTDIR) return {ProgramOutcome::kNotFound, 0, error};
  if (error != 0) return {ProgramOutcome::kFailed, 0, error};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {ProgramOutcome::kFailed, 0, errno};
  }
  if (WIFSIGNALED(status)) return {ProgramOutcome::kSignalled, WTERMSIG(status), 0};
  return {ProgramOutcome::kExited, WEXITSTATUS(status), 0};
}

}  // namespace lexi

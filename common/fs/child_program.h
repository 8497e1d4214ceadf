// Starting another program and waiting until it ends, as the searcher starts its viewer. The
// program gets an argument vector, never a command line: no shell is involved at any point, so
// blanks, quotes and shell characters in an argument reach the program unchanged, and a file
// that is not a program is refused rather than handed to a shell.
//
// The terminal is the caller's business: the console's SuspendConsole / ResumeConsole around the
// call give the child the terminal in its normal mode and draw the screen again afterwards.
//
// Threads: call from the main thread. While the child runs the calling process ignores SIGINT and
// SIGQUIT (as the C library's system() does), so that Ctrl+C typed to the child ends only the
// child; the previous handling is restored before the call returns.
#pragma once

#include <string>
#include <vector>

namespace lexi {

// How a child program ended, or why it never ran.
struct ProgramOutcome {
  enum Kind {
    kExited,      // it ran and exited: `status` is its exit status (0-255)
    kSignalled,   // a signal ended it: `status` is the signal number
    kNotFound,    // no such program: `error` is ENOENT (or ENOTDIR for a path through a file)
    kFailed,      // found but not started (not executable, not a program, no resources), or
                  // lost while waiting: `error` is the errno
  };
  Kind kind = kFailed;
  int status = 0;
  int error = 0;
};

// Runs the program `args[0]` with the arguments `args` (args[0] is also the name the program sees
// for itself), with this process's environment, working directory and open standard streams,
// and waits until it ends. A name holding "/" is a host path used as given; any other name is
// looked for in the directories of the host PATH, in order (an empty entry is the working
// directory; without PATH, the system's default path), and the first executable regular file
// of that name runs. Standard output and standard error are flushed first, so that what this
// program printed comes before what the child prints. An empty `args` is kFailed with EINVAL; an
// empty name is kNotFound.
ProgramOutcome RunProgram(const std::vector<std::string>& args);

}  // namespace lexi

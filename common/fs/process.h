// The running process: its command line in the system's two forms, its own path, the exit code,
// and the one way the program ends. Owns the program-end hooks and the SIGINT, SIGTERM and SIGHUP
// handlers, which run the signal cleanups of common/base/signal_cleanup.h.
//
// The system's command line is the program's arguments joined by single blanks. Ending: a main
// flow calls EndProgram; returning from main after InitProcess ends the same way (the hooks run
// from an exit handler). A signal ends the program with 128 + the signal number after running the
// signal cleanups; the program-end hooks do not run then (they need not be signal-safe).
// Starting another program is child_program.h.
//
// Threads: the command line, the program path, the exit code and the hooks are program-wide and
// not locked: InitProcess, EndProgram, AtProgramEnd, SetExitCode and ProgramPath (which resolves
// through the drive state) belong to the main thread. CommandTail, CommandLine and
// UpperCommandLine only read, and may run on any thread once InitProcess has run.
#pragma once

#include <functional>
#include <string>

#include "common/base/signal_cleanup.h"

namespace lexi {

// Records the arguments and the program's path. Call first in main.
void InitProcess(int argc, char** argv);

// Runs the program-end hooks (last registered first, each once), flushes stdout and stderr, and
// exits with the code last given to SetExitCode if there was one, else `code`.
[[noreturn]] void EndProgram(int code);

// Registers a hook for EndProgram (and for a return from main).
void AtProgramEnd(std::function<void()> hook);

// Installs the SIGINT, SIGTERM and SIGHUP handlers: run the signal cleanups (AddSignalCleanup),
// then _exit(128 + sig).
void InstallSignalHandlers();

// From now on the program reports the low 8 bits of `code` when it ends normally (EndProgram or a
// return from main), whatever code it ends with.
void SetExitCode(int code);

// The command tail as typed: one blank and the system's command line, case kept; empty when
// there are no arguments or the tail would be 128 characters or more.
std::string CommandTail();

// The system's command line (arguments joined by single blanks), case kept.
std::string CommandLine();

// The system's command line upper-cased (a-z only).
std::string UpperCommandLine();

// The running program's file as a DOS path, upper-cased (a-z only); empty when it lies on no
// drive or the host does not tell.
std::string ProgramPath();

// The running program's file as a host path; empty when the host does not tell.
std::string ProgramHostPath();

}  // namespace lexi

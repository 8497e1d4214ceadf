// The cleanups that must run when the program is ended by a signal or by a fault it cannot
// survive: restoring the terminal, removing private temporary files. Each is a plain function
// that is async-signal-safe; this module only keeps the list and runs it. Who installs the
// handlers that call RunSignalCleanups is left to others (common/fs/process.h for SIGINT, SIGTERM
// and SIGHUP; the table store's fault guard for SIGSEGV and SIGBUS).
//
// Threads: the list is fixed storage with an atomic count, so RunSignalCleanups may run in a
// signal handler on any thread while another thread adds a cleanup. Add cleanups from one thread
// at a time (at start-up, in practice).
#pragma once

namespace lexi {

// Registers a cleanup. REQUIRES: `cleanup` is async-signal-safe. At most 32 cleanups; further
// ones are ignored. The same function registered twice runs once; nullptr is ignored.
void AddSignalCleanup(void (*cleanup)());

// Runs the cleanups, last registered first; the first call runs them, later calls do nothing.
// Async-signal-safe.
void RunSignalCleanups();

}  // namespace lexi

// The hold of one indexer run on its core name. Two runs on one core name would share its work
// files (core name + ".ISF", ".IS2") and replace each other's results, so a run takes an
// exclusive lock on the lock file core name + ".LCK" before it touches any of them and keeps it
// to its end. The lock is the kernel's (flock), so it goes with the process however that ends:
// a killed run never blocks the next one. The file itself is only a name that carries the
// holder's process number; the holder removes it when it ends, and a run that finds one left
// by a killed run simply takes it over. Searchers take no lock: they read only the installed
// database, which is replaced whole.
//
// Threads: main thread only; ReleaseCoreLock is async-signal-safe, for the signal cleanups.
#pragma once

#include <string>
#include <string_view>

namespace lexi {

// core name + ".LCK".
std::string LockName(std::string_view core);

enum class LockResult {
  kHeld,      // this process holds the core name until it ends (or ReleaseCoreLock)
  kBusy,      // another process holds it; nothing was changed
  kNoLock,    // the lock file cannot be created (a directory nobody here can write): no run
              // can write the core name's files there either, so the run goes on unlocked
};

// Takes the lock on the lock file at host path `host_path` without waiting. With kBusy,
// *holder is the holder's process number when the file names one, else 0.
LockResult TakeCoreLock(const std::string& host_path, long* holder);

// Removes the lock file and gives up the lock; nothing when no lock is held. Async-signal-safe.
void ReleaseCoreLock();

}  // namespace lexi

// Turns a memory fault inside a mapped database into an orderly end. A damaged file can make a
// read of its mapping fault (SIGSEGV, or SIGBUS past the end of a shrunken file); when the fault
// address lies in a registered mapping, the handler writes "Database <path> : file is damaged",
// runs the process's signal cleanups (terminal, temporary files) and exits with code 1. Any
// other fault is passed on to the handler that was there before (or the default action).
//
// LMDB trusts the bytes it reads: a damaged page can also make LMDB's own code follow a bad
// pointer outside the mapping. A fault whose instruction lies in the LMDB library is therefore
// also taken as damage of the database the store used last (see SetActiveMapping).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace lexi {

// Registers [start, start + size) as the mapping of database `path`; installs the handlers on
// first use. Returns a slot number for Unregister, or -1 when the registry is full.
int RegisterMapping(const void* start, std::size_t size, const std::string& path);
void UnregisterMapping(int slot);
// Calls `visit(start, size)` for every mapping registered now, with the registry locked (so
// `visit` must not register or unregister).
void ForEachMapping(void (*visit)(void* start, std::size_t size));
// The slot of the database whose operation is running, for faults inside the LMDB library.
extern std::atomic<int> active_mapping_slot;
// Names the database whose operation is running. Inline: every store operation calls it.
inline void SetActiveMapping(int slot) {
  active_mapping_slot.store(slot, std::memory_order_release);
}

// Finds the memory mapping of the file `path` in this process (from /proc/self/maps, read in a
// few calls and matched by device and inode). False when the file is not mapped.
bool FindFileMapping(const std::string& path, const void** start, std::size_t* size);

// Writes the damaged-file message for `path` and ends the process with code 1, using only
// async-signal-safe calls. Also used when LMDB reports a failed internal consistency check.
[[noreturn]] void EndForDamagedFile(const char* path);

}  // namespace lexi

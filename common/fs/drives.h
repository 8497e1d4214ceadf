// The drive letters the system sees over the host file system. Owns the letter-to-host-directory
// table read from LEXIDRIVES, the current (default) drive and each drive's current directory.
// Knows nothing about 8.3 names: current directories are kept as absolute host paths, and
// dos_names.h (the layer above) turns them into DOS text.
//
// C: is the host root "/" unless LEXIDRIVES ("D=/mnt/usb;E=/srv/docs") maps it elsewhere; a letter
// that is not mapped is a drive that does not exist. At start the current drive is the mapped drive
// whose host directory contains the working directory (the longest match); its current directory
// is the working directory, every other drive's is its root.
//
// Threads: the drive state is program-wide, built lazily and not locked: main thread only.
// NormalizeHostPath keeps no state and may run on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lexi {

// Re-reads LEXIDRIVES and the process's working directory and rebuilds the whole drive state.
// Called once, lazily, by the first operation that needs a drive; tests call it after changing
// LEXIDRIVES or the working directory.
void ResetDrivesFromEnvironment();

// The host directory behind `letter` (either case), an absolute path without a final "/"
// except for the host root itself; nullopt when no such drive exists.
std::optional<std::string> DriveHostRoot(char letter);

// True when `letter` (either case) names a mapped drive.
bool DriveExists(char letter);

// The current drive's letter, upper case. There is always one: when the working directory lies
// on no mapped drive, the lowest mapped letter is current (C: when LEXIDRIVES leaves C: as "/").
char DefaultDriveLetter();

// Makes `letter` (either case) the current drive. Returns false, changing nothing, when no such
// drive exists.
bool SetDefaultDriveLetter(char letter);

// The current directory of drive `letter` as an absolute host path below (or equal to) the
// drive's host root; nullopt when no such drive exists.
std::optional<std::string> DriveCurrentHostDir(char letter);

// Sets the current directory of drive `letter`. REQUIRES: `host_dir` is an absolute, normalised
// host path inside the drive's host root (dos_names.cc checks this before calling). Returns false
// when no such drive exists.
bool SetDriveCurrentHostDir(char letter, const std::string& host_dir);

// The letter of the mapped drive whose host root contains `host_path` (longest match), or 0.
// `host_path` must be absolute and normalised (no "." or ".." steps, no doubled "/").
char DriveOfHostPath(const std::string& host_path);

// Lexically normalises an absolute host path: removes "." steps, doubled and final "/", and
// applies ".." steps (never above "/"). The form in which drive roots and current directories
// are kept; no host call.
std::string NormalizeHostPath(std::string_view host_path);

}  // namespace lexi

// DOS names of host directory entries and the translation between DOS paths and host paths.
// Owns: which DOS name (8.3, upper case) each host entry has, the sorted listing of a host
// directory as DOS entries with attributes, date, time and size, and the resolution of a DOS path
// (qualified or relative to the system's own drive state) to an absolute host path and back.
//
// Naming rule: an entry whose host name upper-cased is a valid 8.3 name (characters DOS allows,
// ASCII only) that no other entry of its directory upper-cases to keeps that name. Any other entry
// gets an alias: the first two allowed characters of its host name upper-cased, four upper-case
// hex digits of FNV-1a 32 of the whole host name (the two 16-bit halves xor-ed together), "~1"
// (~2, ~3 ... while that name is taken in the directory), and the first three allowed characters
// after the host name's last dot as extension. The alias depends on the host name alone, so it is
// the same in every run and every process.
//
// Threads: the names of each directory read are cached program-wide (kept while the directory is
// unchanged), and paths resolve against the drive state of drives.h; neither is locked, so use
// these from the main thread. IsDosNameChar, IsValidDosName, Fnv1a32, AliasStem and
// AssignDosNames keep no state and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexi {

// Attribute bits of a DOS directory entry.
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;

// One entry of a host directory as the system sees it.
struct DosEntry {
  std::string dos_name;   // "README.TXT", upper case, name and extension joined by a dot
  std::string host_name;  // the entry's name in the host directory
  int attributes = 0;     // kAttr* bits
  int32_t size = 0;       // bytes, cut to 32 bits; 0 for directories, devices, pipes, sockets
  int64_t size64 = 0;     // the same, not cut
  int year = 1980, month = 1, day = 1;   // modification date, local time
  int hour = 0, minute = 0, second = 0;  // modification time, seconds rounded down to even
  bool regular = false;  // a regular file (after following links): the only kind ever opened
};

// True for a character DOS allows in a file name (letters, digits, and ! # $ % & ' ( ) - @ ^ _ `
// { } ~). Bytes of 128 and above are not allowed: host names outside ASCII always get an alias.
bool IsDosNameChar(unsigned char c);

// True when `name` is a valid 8.3 name: 1-8 allowed characters, optionally "." and 0-3 more
// (a final dot with an empty extension is accepted), no second dot. Case is not checked.
bool IsValidDosName(std::string_view name);

// FNV-1a 32 of `bytes`.
uint32_t Fnv1a32(std::string_view bytes);

// The alias base of a host name without its "~n" part and extension: two characters and four
// hex digits ("ME" + "A3F1"); exposed for tests.
std::string AliasStem(std::string_view host_name);

// Assigns DOS names to every name of one host directory, in the order of `host_names`.
// `host_names` holds the directory's entries (not "." or ".."). Deterministic: depends only on the
// set of names.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names);

// Lists host directory `host_dir`: every entry that exists after following links, sorted by DOS
// name, leaving out "." and "..", dangling links, and links to a directory that contains (or is)
// `host_dir` (a link loop). Returns a DOS error: 0, 3 when `host_dir` is not a readable directory.
int ListHostDirectory(const std::string& host_dir, std::vector<DosEntry>* entries);

// The entry of host directory `host_dir` whose DOS name is `dos_name` (compared upper-cased), as
// ListHostDirectory would list it; nullopt when there is none or the listing leaves it out.
std::optional<DosEntry> LookupDosEntry(const std::string& host_dir, std::string_view dos_name);

// The host name, inside host directory `host_dir`, of the entry whose DOS name is `dos_name`
// (compared upper-cased); nullopt when none has it.
std::optional<std::string> FindHostEntry(const std::string& host_dir, std::string_view dos_name);

// Resolves `dos_path` ("C:\WORK\DOCS.TXT", "\WORK\X", "DOCS\A.TXT", "D:A.TXT"; "/" is taken as
// "\"; "." and ".." steps are followed, ".." never above the drive root) to an absolute host path.
// Every component but the last must name an existing directory. The last one may name a new file:
// then the host path ends in that component upper-cased, which must be a valid 8.3 name. An empty
// path, wildcards, a missing drive or a missing directory give the error. Returns a DOS error:
// 0 (the last component exists), 2 (it does not; `host_path` is where it would be created), 3 (no
// such drive or directory, a bad name, or a name longer than 79 characters; `host_path` cleared).
int ResolveDosPath(std::string_view dos_path, std::string* host_path);

// The absolute host path for `dos_path`, as ResolveDosPath with error 0 or 2; nullopt otherwise.
std::optional<std::string> HostPath(std::string_view dos_path);

// The DOS path ("C:\WORK\DOCS.TXT") of absolute host path `host_path`, using the drive whose host
// root contains it (longest match); the last component need not exist (it is then named by the
// naming rule as if it did). Empty when no drive holds the path.
std::string DosPath(std::string_view host_path);

// DosPath of each of `host_paths`, in order; the links on their common ancestors are read once.
std::vector<std::string> DosPaths(const std::vector<std::string>& host_paths);

// The DOS form of the current directory of `letter`: "\" alone for the root, else "\" + the
// directory names joined by "\", no final "\". Empty when no such drive exists.
std::string DosCurrentDir(char letter);

}  // namespace lexi

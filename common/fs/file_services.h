// The file, directory-search, drive, directory, name, date and time services both programs use.
// Every name is a DOS path (code page 437, "C:\WORK\DOCS.TXT", or relative to the current drive
// and directory), resolved through dos_names.h; host calls are made with the absolute host path.
// Every operation reports failure by value (a DOS error code, false, -1, 0 or empty text) and
// never prompts, prints or ends the program.
//
// DOS error codes: 0 success, 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 17 not the same drive, 18 no more files, 32 sharing violation, 39 disk full,
// 80 file exists, and 19 + n for a device failure n (19 write-protected, 20 unknown unit,
// 31 general failure). docs/platform.md lists how host errno values map onto them.
//
// A name longer than 79 characters is refused (error 3, false, -1 or 0) rather than cut, so that
// a cut name can never reach a different file.
//
// Threads: every name is resolved through the program-wide drive state (drives.h) and the DOS-name
// cache (dos_names.h), neither of them locked, so the operations that take a name belong to the
// main thread; worker threads are handed host paths instead. DosErrorFromErrno, MatchesPattern,
// FormatDate, FormatTime, GetTime and TimeOfDay keep no state and may run on any thread. The /T
// location is program-wide too, set by the switch parser before the work starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fs/dos_names.h"

namespace lexi {

inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosNotSameDevice = 17;
inline constexpr int kDosNoMoreFiles = 18;
inline constexpr int kDosWriteProtected = 19;
inline constexpr int kDosGeneralFailure = 31;
inline constexpr int kDosSharingViolation = 32;
inline constexpr int kDosDiskFull = 39;
inline constexpr int kDosFileExists = 80;

// The DOS error code for host errno value `err` (0 for 0).
int DosErrorFromErrno(int err);

// ---------------------------------------------------------------------------------------------
// Files.

// True when `name` is an existing regular file (links followed) that can be opened for reading.
// False for an empty name, a missing file, a directory, a device, pipe or socket (never opened),
// or any failure.
bool FileExists(std::string_view name);

// Creates `name`, or empties an existing file, and leaves it open for writing. `attributes` 0 is a
// normal file; bit 1 makes it read-only (every write bit cleared once created); other bits have no
// host counterpart and are ignored. Returns the DOS error; `*handle` is the open host file
// descriptor on success, 0 on failure.
int CreateFile(std::string_view name, int attributes, int* handle);

// Closes a handle from CreateFile; 0 is ignored.
void CloseHandle(int handle);

// Copies `source` to `target` and gives the target the source's modification time. The data is
// copied inside the kernel (copy_file_range) where the host file systems allow it, otherwise in
// 16384-byte blocks through a buffer of the call's own; the result is the same either way.
// Returns 0, 2 when either name is empty (nothing is created), or the DOS error of the step that
// failed (a short write is 39, disk full); a target left half written stays on disk.
int CopyFile(std::string_view source, std::string_view target);

// Renames (and may move, within one drive's host tree) `old_name` to `new_name`. Returns 0, 2 when
// either name is empty, 5 when `new_name` exists already (never replaced), or the DOS error.
int RenameFile(std::string_view old_name, std::string_view new_name);

// Sets the attributes of `name`: bit 1 set clears every write bit; bit 1 clear gives the owner
// the write bit back. Nothing happens for an empty name or on failure.
void SetFileAttr(std::string_view name, int attributes);

// Modification date of `name`, four-digit year; *month = -1 (day and year 0) when it cannot be
// opened (missing, not a regular file).
void FileDate(std::string_view name, int* month, int* day, int* year);

// Modification time of `name`, seconds rounded down to even; *hour = -1 (minute and second 0)
// when it cannot be opened.
void FileTime(std::string_view name, int* hour, int* minute, int* second);

// Size of `name` cut to 32 bits (the low 32 bits, as a signed number); 0 when it cannot be opened.
int32_t FileSize(std::string_view name);

// The true size of `name`; -1 when it cannot be opened.
int64_t FileSize64(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Directory search. The caller owns the record; several searches may be open at once.

struct SearchRecord {
  std::vector<DosEntry> matches;  // every match of the search, in DOS-name order
  size_t next = 0;                // index of the next match FindNext returns
  DosEntry found;                 // the match last placed by FindFirst/FindNext
};

// Starts a search for `spec` (a DOS path whose last component may hold "*" and "?") returning
// regular files and, when `attributes` holds their bits, directories (16), hidden entries (2) and
// system entries (4; never set on this host). "." and ".." are not returned. Places the first match
// in `record`. Returns 0, 2 when `spec` is empty, 3 for a missing drive or directory, 18 when
// nothing matches.
int FindFirst(SearchRecord& record, std::string_view spec, int attributes);

// Places the next match of the search in `record`. Returns 0, or 18 when there are no more.
int FindNext(SearchRecord& record);

// Accessors of the match last placed in the record; no host call.
std::string FoundName(const SearchRecord& record);  // "README.TXT"
int FoundAttr(const SearchRecord& record);
int32_t FoundSize(const SearchRecord& record);
int64_t FoundSize64(const SearchRecord& record);  // the size not cut to 32 bits
std::string FoundDate(const SearchRecord& record);  // "MM-DD-YYYY"
std::string FoundTime(const SearchRecord& record);  // "HH:MM:SS"

// ---------------------------------------------------------------------------------------------
// Drives and directories.

// The current drive's letter, upper case.
char CurrentDrive();

// The current directory of the drive named by the first character of `drive` (empty = current
// drive): "\" alone for the root, else "\" + path without a final "\". Empty for no such drive.
std::string CurrentDir(std::string_view drive);

// Makes the drive named by the first letter of `drive` (either case) current. Nothing happens for
// an empty argument or a drive that does not exist.
void ChangeDrive(std::string_view drive);

// Makes `path` (a DOS directory path, drive optional) the current directory of its drive.
// Returns 0, or 3 when it is not an existing directory or the drive does not exist.
int ChangeDir(std::string_view path);

// True for "\", for "X:" and "X:\" when drive X exists, and for a path naming an existing
// directory; false for an empty path, wildcards, a path ending in "\" (other than the root forms)
// and anything else.
bool IsDirectory(std::string_view path);

// ---------------------------------------------------------------------------------------------
// Names, dates and times.

// 8.3 wildcard match of `name` against `pattern` ("*" fills a field, "?" needs a character, a
// leading "." means any name), case-sensitive.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Writes MM<sep>DD<sep>YYYY (or YY when fewer than 4 characters remain) over `buffer`, where
// <sep> is the buffer's 3rd character; month 0 means today. A buffer shorter than 8 is unchanged.
// The buffer's length never changes.
void FormatDate(int month, int day, int year, std::string& buffer);

// Writes HH:MM:SS over `buffer`, cut at the buffer's length; the length never changes.
void FormatTime(int hour, int minute, int second, std::string& buffer);

// The local time of day.
void GetTime(int* hour, int* minute, int* second, int* hundredths);

// The local time of day as progress lines begin: "hh:mm:ss", 24-hour (TimeOfDay of
// common/text/number_format.h over GetTime).
std::string TimeOfDay();

// ---------------------------------------------------------------------------------------------
// Where the programs write.

// Sets the /T location (a DOS directory path; empty = none) that TempDirectory reports.
void SetTempLocation(std::string_view dos_dir);

// The host directory for temporary and scratch files: the /T location when one is set and
// resolves, else $TMPDIR when set and not empty, else "/tmp". No final "/" (except for "/").
std::string TempDirectory();

// Where a start-up write probe is made. A probe at a drive root ("X:\" + name, X an existing
// drive) is made in TempDirectory() instead, since host roots are rarely writable; any other
// probe is made where it names. Empty when the drive does not exist or the path does not resolve.
std::string ProbeHostPath(std::string_view dos_probe);

// CreateFile for a probe at ProbeHostPath(dos_probe); same results.
int CreateProbeFile(std::string_view dos_probe, int* handle);

// Removes the probe made by CreateProbeFile. Returns the DOS error.
int RemoveProbeFile(std::string_view dos_probe);

// The start-up write test: true when a file can be made where the probe goes (an existing entry
// of that name that is no regular file fails it, as CreateProbeFile does). Made without a name
// where the host allows (O_TMPFILE), so nothing is left and nothing of that name is touched;
// else the probe is created, closed and removed.
bool ProbeWritable(std::string_view dos_probe);

// Removes the file `name`. Returns 0, 2 when it does not exist, or the DOS error.
int RemoveFile(std::string_view name);

}  // namespace lexi

// EXTFSPEC: turns a filespec as typed (relative or absolute, with or without drive,
// "." and ".." steps, long names, "/" as separator) into a fully qualified, upper-case DOS path
// with 8.3 name parts, adds a default extension, expands a directory to "*.*" in it, and reports
// malformed specs, missing drives and missing directories. Uses the drive and directory services
// of file_services.h and leaves the current drive as it found it; like them, it belongs to the
// main thread (the drive state is program-wide and not locked).
#pragma once

#include <string>
#include <string_view>

namespace lexi {

// `default_ext` counts with or without a leading "." and only its first 3 characters. `*status`:
// 0 valid; -1 malformed (empty, a forbidden character, a misplaced ":", an empty directory name,
// ".." above the root, a dot inside an extension); 1 the drive does not exist; 2 the directory that
// should hold the file does not exist. `*result` is the qualified path (or the part built before a
// failure; empty for an empty spec or a forbidden character). `spec` may view `*result`.
void EXTFSPEC(std::string_view spec, std::string_view default_ext, std::string* result,
              int* status);

}  // namespace lexi

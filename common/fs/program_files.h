// Finding the files a program reads besides its documents, and whether to believe them:
// FindOnPath looks for a file (the init file) in the current directory, the program's own
// directory and on PATH; IsTrustedFile tells whether a file someone else could have planted or
// changed is to be read at all. Names are DOS paths (dos_names.h). Nothing here prints.
//
// Threads: these read the program-wide drive state and the process's environment; call them from
// the main thread, as every DOS-path service.
#pragma once

#include <string>
#include <string_view>

namespace lexi {

// The first existing file among: `file_name` as given (current directory), the program's
// directory + `file_name`, each PATH directory + `file_name` (an empty PATH entry is the current
// directory again). A bare-name hit is returned without a directory. Empty when none exists.
std::string FindOnPath(std::string_view file_name);

// The PATH that FindOnPath walks: the host PATH's directories as DOS paths, joined by ";"
// (a directory that lies on no drive is left out; an empty host entry stays an empty entry).
std::string DosSearchPath();

// True when the file `name` belongs to the user running the program (or to root) and not
// everyone may write it. False when it cannot be found. A file whose content can choose what the
// programs run (the init file's switches name the viewer) is read only when this holds.
bool IsTrustedFile(std::string_view name);

}  // namespace lexi

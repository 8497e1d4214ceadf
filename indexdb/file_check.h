// Checks an existing LMDB file before it is mapped: both meta pages are read with ordinary
// file reads, the valid one with the higher transaction id names the last page in use, and the
// file must be long enough to hold it. A file that is too short would fault when read through
// the mapping; a file without valid meta pages is not a database.
#pragma once

#include <string>

#include "common/base/status.h"

namespace lexi {

// OK when `path` is a whole LMDB file. The error message names `path`.
Status CheckDatabaseFile(const std::string& path);

}  // namespace lexi

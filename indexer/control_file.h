// Control files: the list file (one document or wildcard filespec per line, with options
// and a description) and the directory of directories (one list file per line, whose documents
// get the list file's base name as their area). Each entry is handed to the directory walker or
// straight to the document reader. Errors in a control file print their lines and stop the run
// (RunStop::kEnd, returned), before anything is installed.
#pragma once

#include <string>

#include "common/base/status.h"
#include "indexer/run_state.h"

namespace lexi {

// One entry of a list file, as its line reads.
struct ListEntry {
  std::string filespec;  // the first word, not yet completed
  EntryState state;      // options; desc_mode already settled by the empty/"*" rule
  std::string desc;      // the description, trailing blanks removed
};

// Parses one list-file line. Returns false for a line to ignore (empty once trailing blanks are
// removed, or beginning with one of `skip_chars`).
bool ParseListLine(const std::string& line, const std::string& skip_chars, ListEntry* entry);

// The area of the list file named by `completed` (a completed DOS path): its base name, at most
// 8 characters.
std::string AreaOfListFile(const std::string& completed);

// Reads the list file `name` (a DOS path) and indexes every entry with `area` as DirArea.
// Returns going on when done, or the stop that ended it: kEscape on Esc, kEnd after printing why
// when the file does not exist or an entry's filespec is unusable (and the stops of the walker);
// or a store failure.
RunOutcome ReadListFile(RunState& state, const std::string& name, const std::string& area);

// Reads the directory of directories `name` and runs ReadListFile for each of its lines. Returns
// kEnd after printing why on a line whose list file name does not complete cleanly; otherwise as
// ReadListFile does.
RunOutcome ReadDirectoryList(RunState& state, const std::string& name);

}  // namespace lexi

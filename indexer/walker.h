// The directory walker: indexes every file of a directory whose name matches a list entry's
// pattern and, with the entry's /S, descends into each subdirectory down to ten levels below the
// entry's own directory. Each level keeps its own directory search, so a subdirectory's search
// never disturbs its parent's; the document reader reads a file's date, time and size from the
// search of the file's level. Shows the directory being searched on screen line 7. A directory
// too long for the index is not searched for documents: its files are reported instead.
#pragma once

#include <string>

#include "common/base/status.h"
#include "indexer/run_state.h"

namespace lexi {

inline constexpr int kMaxWalkDepth = 10;

// Searches `dir` (a DOS directory ending in "\") for files matching `pattern` (8.3 wildcards) at
// level `depth` (0 for the entry's own directory). desc_mode, desc and area are handed to
// IndexDocument. `host_dir` is the host directory behind `dir`, when the caller knows it
// (otherwise it is resolved from `dir`): a directory longer than a FileInfo row's DirName holds
// is listed through it, and its files are only counted and traced as too long to index
// (NoteTooLong), with /S also those below it. Returns going on when done, or the stop that
// ended it: kEscape on Esc (polled once per directory entry, and the document reader's), kEnd
// after its "Whoops" message when `depth` is above kMaxWalkDepth; or a store failure.
RunOutcome WalkDirectory(RunState& state, const std::string& dir, const std::string& pattern,
                         DescMode desc_mode, const std::string& desc, int depth,
                         const std::string& area, std::string host_dir = "");

}  // namespace lexi

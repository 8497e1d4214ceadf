// The document reader: indexes one document (or, with a split string, each of its items) into
// the work tables. It looks the document up in FileInfo by directory and name, decides whether it
// must be read (new and not excluded by the entry's /X patterns, or known and its date, time or
// size changed), reads it in blocks or lines, feeds the words to the word list and writes the
// FileInfo row of every item.
#pragma once

#include <string>

#include "common/base/status.h"
#include "common/fs/file_services.h"
#include "indexer/run_state.h"

namespace lexi {

// The longest directory a FileInfo row holds (DirName). A file in a longer one is not indexed:
// a row with its directory cut would name no file (nothing could open it again), and two
// directories alike in their first 67 characters would share their documents' rows.
inline constexpr std::size_t kMaxIndexedDir = 67;

// Counts a file (DOS name `name`, host path `host_path`) that is not indexed because its
// directory is too long, unless the entry's /X patterns leave it out anyway; with /DEBUG it is
// named in the trace file.
void NoteTooLong(RunState& state, const std::string& name, const std::string& host_path);

// Indexes the document `name` in directory `dir` (a DOS path ending in "\").
// desc_mode: the given description `desc`, the file name or the first line of each item.
// `found` is the walker's search record of the file's level, or nullptr for a file named
// directly; `area` is stored in every row written. Preconditions: state.file_info open with
// ByName current; state.word_rec open with no index (new database) or ByDoc current.
// Writes every row of the document itself: the items read, or, for a known document that is not
// read again, its rows written back with this run's generation; a new document that is not read
// gets no row. Esc, polled once before reading, returns kEscape and nothing of the document is
// written. Returns a store failure, else going on; nothing here prints a message about the file
// itself:
// - A document whose size is 0 is not read and gets no row (a known one is written back): an
//   empty file, and a file that does not exist or cannot be opened, named directly or found by
//   the walker (removed since its directory was listed, not readable), whose size counts as 0.
// - A file of 2 GB or more is stored with Size 2147483647, the largest the column holds; its
//   whole size counts in the byte total.
// - A file in a directory longer than kMaxIndexedDir is not read and gets no row; it is noted
//   (NoteTooLong) when it exists and is not empty.
// - A file read in blocks that is not text (no line end within its first 2000 bytes) gets its
//   row as well, with the words of its description only: WordCt 0, and with /L1 its FileDesc
//   stays "*". A split document is read line by line without this test.
// - A file that shrinks while it is read ends at what could be read.
RunOutcome IndexDocument(RunState& state, const std::string& dir, const std::string& name,
                         DescMode desc_mode, std::string desc, const SearchRecord* found,
                         const std::string& area);

}  // namespace lexi

// Reading ahead: worker threads read the documents that come next in a directory search and cut
// them into words while the main thread writes the rows of the documents before them. A worker
// produces exactly what the document reader would (the rows in the order they would be written,
// the word count, the number of blocks, the first line), so the main thread only replays it: the
// order of documents, their numbers, the rows, the screen lines and the files stay those of the
// single straight flow. Only whole-document (block) reading of a new database without /DEBUG
// (whose trace lines follow each block as it is read) is read ahead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/fs/file_services.h"
#include "indexer/run_state.h"
#include "indexer/word_list.h"

namespace lexi {

// What a worker found in one document.
struct AheadDocument {
  int blocks = 0;                         // blocks begun: the spinner advances once for each
  std::optional<std::string> first_line;  // set when the first block passed the text test
  std::vector<DocWord> desc_rows;         // rows written while the description was cut
  std::vector<DocWord> rows;              // rows of the text, in the order written
  int32_t words_in_item = 0;              // word occurrences of the text
  int64_t opened_size = -1;               // the size of the file as opened; -1: not opened
};

// Starts workers on the regular files that follow the current match of `record` (up to the next
// directory), each with the description `desc` that the document reader would use for it
// (DescMode::kFileName gives each file its own name). `dir` is the search's directory, ending in
// "\". Does nothing when read-ahead does not apply to this run (see the header comment).
void ReadAheadSchedule(const RunState& state, const std::string& dir, const SearchRecord& record,
                       DescMode desc_mode, const std::string& desc);

// Takes the worker's outcome for the current match of `record` (the file the document reader is
// about to read) read with the description `desc`, waiting for the worker when it is still
// reading. False when no worker read it with the same inputs, or the file changed since: the
// caller then reads it itself. Counts in state.read_ahead an outcome taken, and one there was
// but that could not be used.
bool ReadAheadTake(RunState& state, const SearchRecord& record, const std::string& desc,
                   AheadDocument* out);

// Waits until the workers have read every document scheduled and not yet taken, so that a caller
// knows they read what the files held up to now (a test that changes a file in between).
void ReadAheadSettle();

// Drops every outcome not yet taken (the end of the documents of a run).
void ReadAheadDiscard();

}  // namespace lexi

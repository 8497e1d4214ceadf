// The state of one indexer run: owned by the main flow, read and updated by the control-file
// reader, the walker, the document reader, the word list and the finishing phase. One RunState
// lives for the whole run and is passed by reference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/status.h"
#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "indexer/settings.h"
#include "indexer/word_list.h"
#include "indexer/word_runs_options.h"

namespace lexi {

// Where the description of a list entry's documents comes from.
enum class DescMode {
  kGiven = 1,      // the entry's description text
  kFileName = 2,   // /FN: each document's file name
  kFirstLine = 3,  // /L1: the first line of each document or split item
};

// What the current list-file entry asks for; reset at every entry.
struct EntryState {
  std::vector<std::string> exclusions;  // /X patterns, as written
  std::string split;                    // /SPLIT= after code translation; empty = whole documents
  DescMode desc_mode = DescMode::kGiven;
  bool subdirs = false;                 // /S
};

class WordRuns;

// What reading ahead did in a run (read_ahead.h).
struct ReadAheadCounts {
  int64_t taken = 0;    // documents whose worker outcome was used instead of reading them
  int64_t dropped = 0;  // outcomes not used: the file, the settings or the description changed
                        // since the worker read it, or the worker could not read it
};

// Why the reading of the documents or the finishing stopped before its end, when nothing failed.
// The stage that stops has printed its message; every loop above it returns at once, and the
// main flow alone ends the run.
enum class RunStop {
  kNone,    // going on
  kEscape,  // Esc ("Escape pressed.  Aborting..."): the run ends with its closing line
  kEnd,     // the run cannot go on (a control-file error, a tree too deep, no records): the
            // program ends with exit code 0, without the closing line
};

// What a stage of the run (the control-file reader, the walker, the document reader, the
// finishing) returns: a failure (a store failure's Status, whose message the main flow prints),
// or how it ended: going on, or stopped for a RunStop reason. A Status converts to it, so store
// failures pass through LEXI_RETURN_IF_ERROR unchanged.
class [[nodiscard]] RunOutcome {
 public:
  // Implicit on purpose: a stage returns a Status, a RunStop or RunOutcome() (going on).
  RunOutcome() = default;
  RunOutcome(Status status) : status_(std::move(status)) {}
  RunOutcome(RunStop stop) : stop_(stop) {}

  bool ok() const { return status_.ok(); }  // nothing failed (the stage may have stopped)
  bool going_on() const { return status_.ok() && stop_ == RunStop::kNone; }
  const Status& status() const { return status_; }
  RunStop stop() const { return stop_; }

 private:
  Status status_;
  RunStop stop_ = RunStop::kNone;
};

// Evaluates `expr` (a RunOutcome or a Status) and returns it from the enclosing function unless
// the run is going on.
#define LEXI_RETURN_IF_STOPPED(expr)                     \
  do {                                                   \
    ::lexi::RunOutcome lexi_outcome_ = (expr);           \
    if (!lexi_outcome_.going_on()) return lexi_outcome_; \
  } while (0)

struct RunState {
  const IndexerSettings* settings = nullptr;

  std::string temp_dir;       // writable location, ends in "\" ("X:\" or the /T directory)
  std::string start_drive;    // current drive letter at start
  std::string start_dir;      // its current directory at start ("\" + path)
  // kNew (a new database, also after /OVERWRITE), kAppend or kUpdate, settled by the main flow.
  Disposition disposition = Disposition::kNew;
  int16_t run_generation = 0;
  int32_t max_doc_num = 0;
  int32_t docs_indexed = 0;
  int64_t bytes_indexed = 0;  // 64-bit so that large corpora do not wrap
  int32_t words_deleted = 0;
  int32_t paths_too_long = 0;  // files not indexed: their directory is longer than DirName
  int spinner_pos = 1;

  // Work database (core name + ".ISF"), its host path and its open tables.
  TableStore* store = nullptr;
  std::string work_path;
  int file_info = -1;         // FileInfo, current index ByName while documents are read
  int word_rec = -1;          // WordRec, no index (new database) or ByDoc (existing one)
  // A new database's word rows, gathered in sorted runs instead of the work WordRec table
  // (which then stays empty); null when the rows go to the table.
  std::shared_ptr<WordRuns> word_runs;
  WordRunsOptions word_runs_options;  // how and where they are gathered

  WordRecRow word_row;        // the one WordRec row buffer

  EntryState entry;

  // The document being indexed.
  int32_t cur_doc_num = 0;
  int16_t split_counter = 1;
  DocWords doc_words;         // distinct words of the current item
  int32_t words_in_item = 0;

  ReadAheadCounts read_ahead;

  // Trace file with /DEBUG (lines end in CR LF); null otherwise.
  std::FILE* trace = nullptr;
};

}  // namespace lexi

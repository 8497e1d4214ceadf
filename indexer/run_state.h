// The state of one indexer run: owned by the main flow, read and updated by the control-file
// reader, the walker, the document reader, the word list and the finishing phase. One RunState
// lives for the whole run and is passed by reference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "indexer/settings.h"
#include "indexer/word_list.h"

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
  RunStop stop = RunStop::kNone;
  int spinner_pos = 1;

  // Work database (core name + ".ISF"), its host path and its open tables.
  TableStore* store = nullptr;
  std::string work_path;
  int file_info = -1;         // FileInfo, current index ByName while documents are read
  int word_rec = -1;          // WordRec, no index (new database) or ByDoc (existing one)
  // A new database's word rows, gathered in sorted runs instead of the work WordRec table
  // (which then stays empty); null when the rows go to the table.
  std::shared_ptr<WordRuns> word_runs;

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

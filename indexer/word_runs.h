// Sorted runs of the word rows of a new database. A new database's work WordRec rows exist only
// to be read back once in ByWord order, of each group of equal keys the first kept. WordRuns
// holds them instead of the work table: rows go into the store's external sort
// (indexdb/record_sorter.h), batch by batch; each batch is sorted on a worker thread into a run,
// runs past a memory budget go to unlinked files in the scratch directory, and at the end the runs
// are merged (equal keys in insertion order). The rows read back are exactly those the work table
// would give through its ByWord index.
//
// Threads: Add, DeleteDoc, live_rows and stats are called by the thread that owns the runs.
// Merge may run on another thread (finishing merges on its own while the main thread writes the
// kept rows through the table store, which the merge never touches) as long as the owner makes
// no other call meanwhile. The sorting worker touches only the batch it was handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "common/base/status.h"
#include "indexdb/record_sorter.h"
#include "indexdb/schema.h"
#include "indexer/word_runs_options.h"

namespace lexi {

class WordRuns {
 public:
  explicit WordRuns(const WordRunsOptions& options);
  ~WordRuns();  // waits for a sort in progress
  WordRuns(const WordRuns&) = delete;
  WordRuns& operator=(const WordRuns&) = delete;

  // Adds one row after all rows added before. Fails only when a run cannot be written.
  Status Add(const WordRecRow& row);
  // Removes every row of document `doc_num` added so far except rows whose Word is the
  // sentinel word; returns how many were removed.
  int64_t DeleteDoc(int32_t doc_num);
  // Rows added and not removed.
  int64_t live_rows() const { return live_rows_; }

  // Calls `visit` with every row in ByWord order (equal keys in the order added); stops at the
  // first non-Ok Status `visit` returns, or at `*stop` set by it, and returns that Status.
  // Called once, after the last Add.
  Status Merge(const std::function<Status(const WordRecRow&, bool* stop)>& visit);

  // Runs sorted and spilled; exact once Merge has begun.
  const SortStats& stats() const { return sorter_.stats(); }

 private:
  RecordSorter sorter_;
  uint64_t added_ = 0;  // rows added so far: the next row's number, which ends its sort key
  int64_t live_rows_ = 0;
  // Rows added per document (sentinel-word rows not counted) since its last removal, and for each
  // document removed, the number of runs closed at its last removal: its rows in those are gone.
  std::unordered_map<int32_t, int64_t> doc_rows_;
  std::unordered_map<int32_t, std::size_t> deleted_before_;
  int64_t* counted_ = nullptr;  // doc_rows_ entry of counted_doc_
  int32_t counted_doc_ = 0;
};

}  // namespace lexi

// Sorted runs of the word rows of a new database. A new database's work WordRec rows exist only
// to be read back once in ByWord order, of each group of equal keys the first kept. WordRuns
// holds them instead of the work table: rows are gathered in batches, each batch is sorted by
// (Word, DocNum, SplitItem, insertion order) on a worker thread into a run, runs past a memory
// budget go to unlinked files in the temporary directory, and at the end the runs are merged
// (equal keys in insertion order). The rows read back are exactly those the work table would
// give through its ByWord index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/status.h"
#include "indexdb/schema.h"

namespace lexi {

// Whether new databases gather their word rows in WordRuns (the program's way) or insert them
// into the work table; process-wide, for tests that look at the work table itself.
void SetWordRunsEnabled(bool enabled);
bool WordRunsEnabled();
// The memory budget and batch size new WordRuns of the program take (defaults when 0); for
// tests that make runs spill.
void SetWordRunsLimits(std::size_t memory_budget, std::size_t batch_rows);
std::size_t WordRunsBudget();
std::size_t WordRunsBatch();

class WordRuns {
 public:
  // Runs beyond `memory_budget` bytes of rows are written to unlinked files in `temp_dir`
  // (a host directory); `batch_rows` rows make one run.
  WordRuns(std::string temp_dir, std::size_t memory_budget = kDefaultBudget,
           std::size_t batch_rows = kDefaultBatch);
  ~WordRuns();
  WordRuns(const WordRuns&) = delete;
  WordRuns& operator=(const WordRuns&) = delete;

  static constexpr std::size_t kDefaultBudget = 32u << 20;
  static constexpr std::size_t kDefaultBatch = 1u << 20;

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

  // One row as sorted: `hi` and `lo` are the ByWord key in unsigned order.
  struct Row {
    uint64_t hi;    // Word bytes 0-7, big-endian
    uint64_t lo;    // Word bytes 8-9, DocNum and SplitItem, sign bits flipped
    uint32_t seq;   // position in its batch
    int16_t count;  // WordCt
  };

 private:
  struct Run;
  Status CloseBatch();
  Status WaitSorting();
  Status SortAndKeep(std::vector<Row> batch, std::size_t index);

  std::string temp_dir_;
  std::size_t memory_budget_;
  std::size_t batch_rows_;
  std::vector<Row> batch_;
  std::vector<std::unique_ptr<Run>> runs_;
  std::size_t memory_used_ = 0;  // bytes of runs kept in memory
  std::future<Status> sorting_;
  int64_t live_rows_ = 0;
  // Rows in closed runs per document (sentinel-word rows not counted), and for each document
  // removed, the number of runs closed at its last removal: its rows in those runs are gone.
  std::unordered_map<int32_t, int64_t> doc_rows_;
  std::unordered_map<int32_t, std::size_t> deleted_before_;
  int64_t* counted_ = nullptr;  // doc_rows_ entry of counted_doc_
  int32_t counted_doc_ = 0;
};

}  // namespace lexi

// An external merge sort of fixed-size records by their leading key bytes, compared as unsigned
// bytes (memcmp order): the sort of index builds and of the indexer's word runs.
//
// Records are gathered into runs of at most run_records. A full run is sorted (with `background`
// on a worker thread, while the next run fills) and kept in memory while the runs kept stay
// within memory_budget; beyond it the run is written to an unlinked file in scratch_dir, read
// back in windows of 1 MB (less when many runs share the memory budget, at least 64 KB). Merge
// closes the run being filled in the same way and hands out the records of all runs in key
// order: a merge of the runs through a heap that holds each run's first 16 key bytes as two
// words, so that the heap rarely touches a record. When that is the only run, its records go out
// straight from its sort, and nothing is spilled.
//
// Equal keys: records of an earlier run come out first; within one run the order of records with
// equal keys is not kept. Callers that need the order they added make their keys unique: index
// keys end in the row number, word runs' keys in the row's number in the order added.
//
// The sort of one run: records already in key order (ByDoc over rows written document by
// document) stay as they are. Otherwise they are moved in place into 65536 buckets by two key
// bytes, those after the bytes that every key of the run shares (a counting pass, then cycles of
// swaps: each record moves once, to the advancing head of its bucket, so the writes stream
// instead of scattering). Each bucket is then sorted on its own while it sits in cache (a large
// one spread by its next key byte first), and its records are put in that order in place, or
// handed out in it; no pass reads the run at random.
//
// Memory: the runs' room, the read-back windows and the sort's working arrays are mapped for the
// sorter alone (mapped_array.h) and go back to the system as soon as they are let go; freed into
// a worker thread's allocator arena, tens of megabytes would stay in the process.
//
// Threads: one thread makes every call. With `background` a worker thread sorts, keeps or
// spills one full run at a time, touching nothing but that run, the memory kept, the spare
// room, the spill file name and the counts; the calling thread waits for it before it closes
// the next run and in Merge. The worker is made with the asynchronous signals blocked, so that
// SIGINT and its like always reach the program's own threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/base/status.h"
#include "indexdb/mapped_array.h"

namespace lexi {

struct SortStats {
  uint64_t runs = 0;          // runs sorted, the last one (sorted by Merge) included
  uint64_t runs_spilled = 0;  // of them written to files in the scratch directory
};

// Sorts `count` records of `record_size` bytes at `data` by their first `key_size` bytes, in
// place, as a run of RecordSorter is sorted (equal keys in no set order). REQUIRES: 2 <= key_size
// <= record_size.
void SortRecordsInPlace(char* data, std::size_t count, std::size_t record_size,
                        std::size_t key_size);

class RecordSorter {
 public:
  struct Options {
    std::size_t record_size = 0;
    std::size_t key_size = 0;       // leading bytes compared; 2 <= key_size <= record_size
    std::size_t run_records = 1;    // records of a full run (at least 1, at most 2^32)
    std::size_t memory_budget = 0;  // bytes of runs kept in memory; the others spill
    std::string scratch_dir;        // host directory of the spilled runs' files
    bool background = false;        // sort full runs on a worker thread
  };

  // Working memory of a run's sort beyond the records: a sort entry of this many bytes for each
  // record of the part being sorted (budgets count it for every record).
  static constexpr std::size_t kSortBytesPerRecord = 24;

  explicit RecordSorter(Options options);
  ~RecordSorter();  // waits for a sort in progress
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;

  // Adds one record: `fill(slot)` writes its record_size bytes at `slot`. A full run is closed
  // first, which fails when it cannot be spilled (or an earlier background spill failed).
  template <typename Fill>
  Status Add(Fill fill) {
    if (open_count_ == options_.run_records) {
      LEXI_RETURN_IF_ERROR(CloseRun());
    }
    fill(open_.data() + open_count_ * options_.record_size);
    ++open_count_;
    return Status();
  }
  // Runs closed so far; the run being filled has this number.
  std::size_t closed_runs() const { return runs_.size(); }
  // Removes the records of the run being filled for which `drop(record)` holds; the others keep
  // their order. Returns how many went.
  template <typename Drop>
  std::size_t DropFromOpenRun(Drop drop) {
    const std::size_t size = options_.record_size;
    char* out = open_.data();
    const char* end = open_.data() + open_count_ * size;
    for (const char* in = open_.data(); in != end; in += size) {
      if (drop(in)) continue;
      if (out != in) std::memmove(out, in, size);
      out += size;
    }
    const std::size_t dropped = open_count_ - static_cast<std::size_t>(out - open_.data()) / size;
    open_count_ -= dropped;
    return dropped;
  }

  // Called once, after the last Add: calls `visit(record, run, &stop)` (a Status) with every
  // record in key order and the number of the run it came from, until `visit` fails or sets
  // `stop`; returns that failure, or one of reading a spilled run back. A record stays valid
  // during its call. A template, so that the call per record is inlined.
  template <typename Visit>
  Status Merge(Visit visit) {
    bool stop = false;
    if (runs_.empty()) {  // one run: its records go out as its parts are sorted
      return SortOpenRun(
          [&](const Stretch& part) {
            const std::size_t size = options_.record_size;
            for (std::size_t i = 0; i < part.count && !stop; ++i) {
              const std::size_t record = part.order == nullptr ? part.first + i : part.order[i];
              LEXI_RETURN_IF_ERROR(visit(open_.data() + record * size, 0, &stop));
            }
            return Status();
          },
          &stop);
    }
    LEXI_RETURN_IF_ERROR(StartMerge());
    while (!heap_.empty() && !stop) {
      const std::size_t top = heap_.front().run;
      LEXI_RETURN_IF_ERROR(visit(cursors_[top].at, top, &stop));
      LEXI_RETURN_IF_ERROR(Advance(top));
    }
    return Status();
  }

  // With `background`, read only once Merge has begun (the worker counts).
  const SortStats& stats() const { return stats_; }

 private:
  struct Run;
  // Where the merge stands in one run: its records at hand (all of a run in memory, a window of
  // a spilled one).
  struct Cursor {
    Run* run = nullptr;
    const char* at = nullptr;
    const char* end = nullptr;
    MappedArray<char> window;
    std::size_t fetched = 0;  // records of a spilled run read so far
  };
  // A run in the merge's heap, with the first 16 key bytes of its current record.
  struct HeapItem {
    uint64_t p0;
    uint64_t p1;
    std::size_t run;
  };
  // A part of the run being filled in key order: records first, first + 1, ... (count of them),
  // or, when `order` is given, records order[0], order[1], ...
  struct Stretch {
    std::size_t first = 0;
    std::size_t count = 0;
    const uint32_t* order = nullptr;
  };

  // Sorts the run being filled part by part, calling `each` for every part in order until it
  // fails or `*stop` is set.
  Status SortOpenRun(const std::function<Status(const Stretch&)>& each, const bool* stop);
  // Closes the last run as the others and sets up the merge of all.
  Status StartMerge();

  Status CloseRun();
  void TakeRoom();  // gives open_ room for a run: the spare, or new
  Status WaitForSort();
  Status SortAndPlace(Run& run);
  Status Spill(Run& run);
  Status Fill(Cursor& cursor);
  bool HeapLess(const HeapItem& a, const HeapItem& b) const;
  void SiftDown(std::size_t at);
  void LoadHead(HeapItem& item);
  Status Advance(std::size_t run);

  Options options_;
  MappedArray<char> open_;  // the run being filled: run_records records of room
  std::size_t open_count_ = 0;
  MappedArray<char> spare_;  // room left by a spilled run, for the next open run
  std::vector<std::unique_ptr<Run>> runs_;
  std::size_t memory_kept_ = 0;  // bytes of closed runs kept in memory
  std::future<Status> sorting_;  // the background sort of the last run closed
  std::string spill_pattern_;    // scratch_dir + "/lexisortXXXXXX"
  std::string spill_name_;       // a spilled run's file name, made in place
  SortStats stats_;

  // The merge.
  std::vector<Cursor> cursors_;
  std::vector<HeapItem> heap_;
  std::size_t window_bytes_ = std::size_t{1} << 20;  // read from a spilled run at a time
};

}  // namespace lexi

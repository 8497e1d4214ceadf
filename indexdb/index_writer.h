// Writing entries into an index, and the entries of inserted rows that wait to be written.
//
// IndexWriter puts entries that come in key order: those after the index's last entry are
// gathered into whole blocks (index_blocks.h) appended in one LMDB call each, which fills every
// page and leaves it full; any other is put into its block.
//
// PendingEntries holds the entries that inserts gave an index since it was last read. Inserts
// cost little that way: a chunk of entries that came in key order after the index's last entry
// is appended as soon as it is full (rows inserted in the index's order stream straight in);
// any other chunk waits in an external sort (record_sorter.h: in memory up to the store's sort
// budget, the rest in the scratch directory), and everything waiting is merged in, in key order,
// before the index is next read. So an index over rows inserted out of its order is built once,
// in order, as CreateIndex builds one, and is as compact.
//
// Both belong to one index of one open file (db_file.h) and are used by the thread using its
// store.
#pragma once

#include <lmdb.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/base/status.h"
#include "indexdb/mapped_array.h"
#include "indexdb/record_sorter.h"

namespace lexi {

class DbFile;
struct IndexDef;

// Learns the index's last entry (IndexDef::last_entry) when it is not known yet.
Status KnowLastEntry(DbFile* file, IndexDef* index);

class IndexWriter {
 public:
  IndexWriter(DbFile* file, IndexDef* index);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // Writes one entry (the index's entry_size bytes). Entries should come in key order.
  Status Write(const char* entry);
  // Writes `count` entries side by side at `entries`. REQUIRES: in ascending order, the first
  // above every entry of the index.
  Status WriteAscending(const char* entries, std::size_t count);
  // Writes what is held back (the duplicates gathered for one call). Call once after the last
  // Write; the destructor does not.
  Status Finish();

 private:
  class Cursor;
  Status PutOne(const char* entry);
  Status StartBlock(const char* entry);
  Status AppendGathered();

  DbFile* file_;
  IndexDef* index_;
  std::unique_ptr<Cursor> cursor_;
  // The block being gathered for appending: its key and its entries' duplicates side by side.
  std::string gathered_key_;
  std::string gathered_;
  std::size_t gathered_count_ = 0;
  bool gathered_replaces_ = false;  // it is the index's last block, topped up
  bool topped_up_ = false;          // the index's last block was looked at
};

class PendingEntries {
 public:
  // Entries beyond `sort_budget` wait in sorted runs in `scratch_dir`; without one, what waits
  // goes into the index whenever the budget is reached. For an index `build`, nothing is
  // written before Flush (the rows are being read meanwhile), and a build that must keep sorted
  // runs fails without the scratch directory.
  PendingEntries(std::size_t entry_size, std::size_t sort_budget, const std::string& scratch_dir,
                 bool build = false);
  ~PendingEntries();
  PendingEntries(const PendingEntries&) = delete;
  PendingEntries& operator=(const PendingEntries&) = delete;

  bool empty() const { return count_ == 0; }
  std::size_t count() const { return count_; }
  // Takes one entry of `index` (of `file`); may append a full chunk to the index at once.
  Status Add(DbFile* file, IndexDef* index, const char* entry);
  // The same in two steps, for an entry made in place: Slot() is where the next entry's
  // entry_size bytes go, Added takes them.
  char* Slot();
  Status Added(DbFile* file, IndexDef* index);
  // Writes every entry held into the index, in key order; empty afterwards (also on failure).
  Status Flush(DbFile* file, IndexDef* index);

 private:
  Status TakeChunk(DbFile* file, IndexDef* index);
  Status MoveChunkToSort(DbFile* file, IndexDef* index);
  Status MergeSorted(DbFile* file, IndexDef* index);
  Status WriteChunkSorted(DbFile* file, IndexDef* index);

  const std::size_t entry_size_;
  const std::size_t sort_budget_;
  const std::string scratch_dir_;
  const bool build_;
  const std::size_t capacity_;  // entries of a chunk
  std::size_t count_ = 0;
  // The chunk being filled, and whether its entries so far came in key order.
  MappedArray<char> chunk_;
  std::size_t chunk_count_ = 0;
  bool chunk_in_order_ = true;
  std::unique_ptr<RecordSorter> sorter_;  // chunks that wait for the merge
  std::size_t sorted_ = 0;                // entries in it
};

}  // namespace lexi

// One open database file: its LMDB environment, the one transaction kept open across many
// operations (a write transaction for work databases, a read transaction for installed ones),
// the catalogue of its tables and indexes, and the error messages that name the file.
//
// The catalogue lives in the sub-database "_Schema": "format" holds the file format's number
// (kFileFormat; a file without it, or with another, is refused), "table:<T>" T's layout,
// "rows:<T>" the word "indexes" when T's rows are kept only in its indexes, "next:<T>" T's next
// row number, "count:<T>" the row count of a table kept in its indexes, and "index:<T>.<I>" the
// key columns of index I. Table T's rows are in sub-database "<T>" keyed by a 4-byte big-endian
// row number (none for a table kept in its indexes); index I is sub-database "<T>.<I>", its
// entries, each holding the whole row (index_codec.h), in blocks (index_blocks.h), so scans
// through an index never visit the rows.
//
// Write transactions are committed on close and whenever enough has been written since the
// last commit (the commit thresholds of StoreOptions), so neither the dirty-page list nor the map
// can overflow; after a commit the map is grown when less than the headroom is left. A commit
// ends every cursor of the transaction, and a write may move the entries that cursors point at,
// so the cursor users registered here are told beforehand and find their row again afterwards.
//
// A temporary file (OpenMode::kTemporary) has no catalogue: its tables and indexes are known
// while they are open. It is never synced or registered with the fault guard, its map starts
// small, and what its tables held is abandoned when the last of them closes: the transaction is
// aborted, and the environment stays open (Idle) until the next OpenTable of the same file
// (Wake) or the store's CloseAll.
//
// A DbFile belongs to one TableStore, whose options and counters it uses; both outlive it.
#pragma once

#include <lmdb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/status.h"
#include "indexdb/index_blocks.h"
#include "indexdb/index_codec.h"
#include "indexdb/index_writer.h"
#include "indexdb/insertion_view.h"
#include "indexdb/store_options.h"
#include "indexdb/table_store.h"

namespace lexi {

// The number of the file format written and read. Format 1 (before the catalogue held one) kept
// every row apart and in full in each index, each entry an LMDB record of its own.
inline constexpr int kFileFormat = 2;

struct IndexDef {
  std::string name;
  std::vector<int> columns;  // key columns, as positions in the table's layout
  MDB_dbi dbi = 0;
  IndexCodec codec;
  IndexBlocks blocks;  // over `codec`
  // Entries of inserted rows not yet written (index_writer.h); null before the first insert.
  std::unique_ptr<PendingEntries> pending;
  // The highest entry the index may hold (writes raise it; deletes leave it): an entry above it
  // can be appended. Known once `last_known`.
  std::string last_entry;
  bool last_known = false;
};

struct TableDef {
  std::string name;
  Layout layout;
  std::size_t image_size = 0;
  bool rows_kept = true;  // false: the rows are only in the indexes
  MDB_dbi rows = 0;       // the rows sub-database, when kept
  uint32_t next_row = 1;
  // Rows of a table kept in its indexes (the others count their rows sub-database's).
  uint64_t row_count = 0;
  bool numbers_written = true;  // the catalogue holds next_row and row_count
  std::vector<std::unique_ptr<IndexDef>> indexes;
  // The insertion order of a table kept in its indexes, once a handle asked for it.
  std::unique_ptr<InsertionView> view;
  const IndexDef* FindIndex(const std::string& name) const;
  IndexDef* FindIndex(const std::string& name);
};

// Something holding a cursor, or pointers into entries, in the file's transaction.
class CursorUser {
 public:
  virtual ~CursorUser() = default;
  // Remember the position and forget the cursor; it is gone after the commit.
  virtual void SuspendCursor() = 0;
  // A write is about to happen: keep a copy of the current entry, whose bytes it may move.
  virtual void PinPosition() {}
};

class DbFile {
 public:
  static Status Open(const std::string& path, OpenMode mode, const StoreOptions& options,
                     StoreStats* stats, std::unique_ptr<DbFile>* out);
  ~DbFile();  // abandons what was not committed; call Close first to keep it
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  // Writes the waiting index entries, commits (read-write) and closes the environment.
  Status Close();
  // Temporary files: abandons the transaction and every table, keeping the environment open;
  // Wake begins the next transaction.
  void Idle();
  Status Wake();
  bool idle() const { return txn_ == nullptr && env_ != nullptr && temporary_; }

  // The table's definition, created (read-write) when missing. Fails when the file holds the
  // table with another layout, or (read-only) not at all. A temporary file's table is empty.
  Status OpenTable(const std::string& name, const Layout& layout, TableDef** def);
  // Records a new, empty index of `table` and creates its sub-database.
  Status AddIndex(TableDef* table, const std::string& name, const std::vector<int>& columns,
                  IndexDef** index);
  // The table's rows are kept only in its indexes from now on: the rows sub-database goes.
  Status DropRows(TableDef* table);
  // Writes the waiting entries of `index` (of `table`), or of every index of every table.
  Status FlushPending(IndexDef* index);
  Status FlushPending(TableDef* table);
  Status FlushAllPending();

  // Call before each row write of `bytes` key and value bytes that puts, replaces or deletes
  // `entries` scattered entries (or appends, when `appended`): fails when the file is not
  // writable or broken, or a fault is injected; commits first when due.
  Status BeforeWrite(std::size_t bytes, bool appended, std::size_t entries = 1);
  // A failed LMDB call inside the write transaction leaves it unusable: the file is broken
  // from then on. Returns the error for `rc`.
  Status Broken(const std::string& what, int rc);
  // Breaks the file (read-write) after a failure that left the transaction unfit to commit.
  void MarkBroken() {
    if (!read_only_) broken_ = true;
  }
  // The error for `rc` without breaking the file.
  Status Error(const std::string& what, int rc) const;
  Status Error(const std::string& what) const;

  MDB_txn* txn() const { return txn_; }
  bool read_only() const { return read_only_; }
  bool temporary() const { return temporary_; }
  const std::string& path() const { return path_; }
  const StoreOptions& options() const { return *options_; }
  StoreStats& stats() { return *stats_; }
  int map_slot() const { return map_slot_; }
  // Counts writes and commits: pointers into the map taken before a change may be stale.
  uint64_t writes() const { return writes_; }

  // Reading through LMDB's map makes the file's pages resident in this process: a long scan or
  // index build would come to hold the whole file. Every positioning call counts here; every
  // kReadsPerCheck of them (and at each opening, commit and kAppendBytesPerCheck of appends)
  // the process's resident size is looked at, and above StoreOptions::resident_limit the pages
  // of every database mapped in the process leave it (those of the other open files too: the
  // resident size is the whole process's).
  // Below it they stay: a scan run again or random seeks would otherwise fault them in again.
  // The map is a read-only shared file mapping that LMDB never writes through (it writes with
  // pwrite), so dropping its pages loses nothing: the next access maps the same page-cache page
  // again, and pointers into the map stay valid.
  void NoteRead() {
    if (++reads_ >= kReadsPerCheck) CheckMappedPages();
  }
  // As NoteRead, for `n` rows stepped over without a positioning call.
  void NoteReads(uint32_t n) {
    reads_ += n;
    if (reads_ >= kReadsPerCheck) CheckMappedPages();
  }
  void CheckMappedPages();
  void ReleaseMappedPages();
  static constexpr uint32_t kReadsPerCheck = 4096;
  static constexpr std::size_t kAppendBytesPerCheck = std::size_t{4} << 20;

  void AddCursorUser(CursorUser* user);
  void RemoveCursorUser(CursorUser* user);
  // A cursor user has moved: the next write must have it keep a copy of its entry again.
  void UserMoved() { users_pinned_ = false; }

  // Asks the options' fault injection whether this operation of `kind` must fail.
  bool InjectedFault(StoreFaults::Kind kind) const {
    return options_->faults != nullptr && options_->faults->ShouldFail(kind);
  }

 private:
  DbFile() = default;
  Status OpenEnvironment();
  Status OpenCatalogue();
  Status Begin();
  Status Commit();   // commits and begins the next transaction
  Status WriteRowNumbers();
  Status GrowMapIfNeeded();
  void RegisterMap();
  void PinUsers();
  Status LoadIndexes(TableDef* table);
  Status OpenIndexDb(const std::string& db_name, bool create, MDB_dbi* dbi);
  std::size_t Headroom() const;

  std::string path_;
  bool read_only_ = false;
  bool temporary_ = false;
  bool broken_ = false;
  MDB_env* env_ = nullptr;
  MDB_txn* txn_ = nullptr;
  MDB_dbi schema_ = 0;
  int map_slot_ = -1;
  char* map_start_ = nullptr;  // the map as found in this process's mappings, or null
  std::size_t map_size_ = 0;
  uint32_t reads_ = 0;
  const StoreOptions* options_ = nullptr;
  StoreStats* stats_ = nullptr;
  std::size_t random_writes_ = 0;
  std::size_t append_bytes_ = 0;
  uint64_t writes_ = 1;
  bool users_pinned_ = false;
  std::map<std::string, std::unique_ptr<TableDef>> tables_;
  std::vector<CursorUser*> cursor_users_;
};

}  // namespace lexi

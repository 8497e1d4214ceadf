// One open database file: its LMDB environment, the one transaction kept open across many
// operations (a write transaction for work databases, a read transaction for installed ones),
// the catalogue of its tables and indexes, and the error messages that name the file.
//
// The catalogue lives in the sub-database "_Schema": "table:<T>" holds T's layout, and
// "index:<T>.<I>" the key columns of index I. Table T's rows are in sub-database "<T>" keyed by
// an 8-byte big-endian row number; index I is sub-database "<T>.<I>", keyed by the key columns'
// byte form plus the row number, its value the row's other columns (index_codec.h), so scans
// through an index never visit the rows sub-database.
//
// Write transactions are committed on close and whenever enough has been written since the
// last commit (the commit thresholds of StoreOptions), so neither the dirty-page list nor the map
// can overflow; after a commit the map is grown when less than the headroom is left. A commit
// ends every cursor of the transaction, so the cursor users registered here are told beforehand
// and re-find their row afterwards.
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
#include "indexdb/index_codec.h"
#include "indexdb/store_options.h"
#include "indexdb/table_store.h"

namespace lexi {

struct IndexDef {
  std::string name;
  std::vector<int> columns;  // key columns, as positions in the table's layout
  MDB_dbi dbi = 0;
  IndexCodec codec;
};

struct TableDef {
  std::string name;
  Layout layout;
  std::size_t image_size = 0;
  MDB_dbi rows = 0;
  uint64_t next_row = 1;
  std::vector<std::unique_ptr<IndexDef>> indexes;
  const IndexDef* FindIndex(const std::string& name) const;
};

// Something holding a cursor in the file's transaction: told before each commit.
class CursorUser {
 public:
  virtual ~CursorUser() = default;
  // Remember the position and forget the cursor; it is gone after the commit.
  virtual void SuspendCursor() = 0;
};

class DbFile {
 public:
  static Status Open(const std::string& path, OpenMode mode, const StoreOptions& options,
                     StoreStats* stats, std::unique_ptr<DbFile>* out);
  ~DbFile();  // abandons what was not committed; call Close first to keep it
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  // Commits (read-write) and closes the environment.
  Status Close();

  // The table's definition, created (read-write) when missing. Fails when the file holds the
  // table with another layout, or (read-only) not at all.
  Status OpenTable(const std::string& name, const Layout& layout, TableDef** def);
  // Records a new, empty index of `table` and creates its sub-database.
  Status AddIndex(TableDef* table, const std::string& name, const std::vector<int>& columns,
                  IndexDef** index);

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
  const std::string& path() const { return path_; }
  const StoreOptions& options() const { return *options_; }
  StoreStats& stats() { return *stats_; }
  int map_slot() const { return map_slot_; }
  // Counts writes and commits: pointers into the map taken before a change may be stale.
  uint64_t writes() const { return writes_; }

  // Reading through LMDB's map makes the file's pages resident in this process: a long scan or
  // index build would come to hold the whole file. Every positioning call counts here; every
  // kReadsPerCheck of them (and at each commit) the process's resident size is looked at, and
  // above StoreOptions::resident_limit the map's pages leave the process (ReleaseMappedPages).
  // Below it
  // they stay: a scan run again or random seeks would otherwise fault them in again.
  // The map is a read-only shared file mapping that LMDB never writes through (it writes with
  // pwrite), so dropping its pages loses nothing: the next access maps the same page-cache page
  // again, and pointers into the map stay valid.
  void NoteRead() {
    if (++reads_ >= kReadsPerCheck) CheckMappedPages();
  }
  void CheckMappedPages();
  void ReleaseMappedPages();
  static constexpr uint32_t kReadsPerCheck = 4096;

  void AddCursorUser(CursorUser* user);
  void RemoveCursorUser(CursorUser* user);

  // Asks the options' fault injection whether this operation of `kind` must fail.
  bool InjectedFault(StoreFaults::Kind kind) const {
    return options_->faults != nullptr && options_->faults->ShouldFail(kind);
  }

 private:
  DbFile() = default;
  Status OpenEnvironment();
  Status Begin();
  Status Commit();   // commits and begins the next transaction
  Status GrowMapIfNeeded();
  void RegisterMap();
  Status LoadIndexes(TableDef* table);

  std::string path_;
  bool read_only_ = false;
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
  std::map<std::string, std::unique_ptr<TableDef>> tables_;
  std::vector<CursorUser*> cursor_users_;
};

}  // namespace lexi

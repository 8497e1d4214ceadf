// The indexed table store: named tables of fixed-layout rows in one database file, each with
// non-unique indexes of up to three key columns, a current index and a current row, reached by
// small handle numbers. Implemented over LMDB (one sub-database per table, one per index).
// Paths given here are host paths; callers resolve DOS names first.
//
// Key order: integers as signed numbers; text by unsigned byte of the blank-padded column
// value (an unpadded key finds the padded value, code 255 sorts after every letter); rows with
// equal keys in insertion order. Before SetIndex a table's order is insertion order.
//
// Handles: OpenTable gives numbers from 1 up, never reused within a store, so a stale number
// never reaches another table. For a number that is not open (never given, closed, 0 or below)
// every call that returns a Status fails with "Table store: no open table N" and does nothing,
// and AtEnd and AtBeginning return true: there is no row to be at.
//
// Position: right after OpenTable or SetIndex a handle is past the end (AtEnd, no current row);
// MoveFirst, MoveLast or a seek starts a scan. ReadRow, UpdateRow and DeleteRow need a current
// row: at an end, or just after DeleteRow, they fail with "no current row" and change nothing.
//
// Threads: a store, with every file and table it opened, is used by one thread at a time. No two
// calls on one store may overlap, the const ones included (AtEnd and AtBeginning update the
// store's record of the handle looked up last). Stores that have different files open may work
// on different threads at once; one file must not be open in two stores at the same time (each
// would take the file for its own). Other threads of a program that never call the store (the
// indexer's read-ahead workers, the merge of its word runs) may run beside it freely.
//
// Every failure comes back as a Status whose message names the file (or the handle's number).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/base/status.h"
#include "indexdb/store_options.h"

namespace lexi {

enum class ColumnType { kInt16, kInt32, kText, kFloat64 };

struct Column {
  std::string name;
  ColumnType type;
  int width = 0;  // bytes of a kText column; ignored for the others
};

// The columns of a table in order. The row image is the columns packed without gaps, integers
// and floats in host byte order, text as its `width` bytes.
struct Layout {
  std::vector<Column> columns;
  std::size_t ImageSize() const;
  std::size_t Offset(std::size_t column) const;
  int Find(const std::string& name) const;  // column index, or -1
};

// A value for a seek: an integer for an integer column, a text (padded as needed) for a text one.
using KeyValue = std::variant<int64_t, std::string>;

enum class OpenMode {
  kReadWrite,  // work and scratch databases: created when missing, written without syncing
  kReadOnly,   // installed databases: must exist, be whole and hold the table
};

class TableStore {
 public:
  TableStore();  // with the default options
  explicit TableStore(StoreOptions options);
  ~TableStore();  // closes everything (as CloseAll)
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;
  // Takes over `other`'s options, counters and open tables (handles keep their numbers);
  // `other` is left without tables. Assignment first closes what this store had open.
  TableStore(TableStore&& other) noexcept;
  TableStore& operator=(TableStore&& other) noexcept;

  const StoreOptions& options() const;
  const StoreStats& stats() const;

  // Opens `table` of database `path`, creating the file and/or an empty table when missing
  // (kReadWrite). Several tables of one file may be open at once. `*handle` receives the handle.
  Status OpenTable(const std::string& path, const std::string& table, const Layout& layout,
                   int* handle, OpenMode mode = OpenMode::kReadWrite);
  // Indexes the rows present; later inserts, updates and deletes keep it current. Every index
  // is non-unique (`unique` is accepted and ignored). One to three key columns. Keys beyond the
  // options' sort_budget are sorted in runs in the options' scratch_dir.
  Status CreateIndex(int handle, const std::string& name, bool unique,
                     const std::vector<std::string>& key_columns);
  Status SetIndex(int handle, const std::string& name);

  // Moves in the current index's order (insertion order before SetIndex).
  Status MoveFirst(int handle);
  Status MoveLast(int handle);
  Status MoveNext(int handle);
  Status MovePrevious(int handle);
  // Values for the first one to three key columns of the current index. The first row with
  // equal (or greater-or-equal) leading columns becomes current, else AtEnd holds.
  Status SeekEqual(int handle, const std::vector<KeyValue>& values);
  Status SeekGreaterOrEqual(int handle, const std::vector<KeyValue>& values);
  bool AtEnd(int handle) const;
  bool AtBeginning(int handle) const;

  // Row images of the table's layout. REQUIRES for Read/Update/Delete: a current row.
  Status ReadRow(int handle, char* image);
  Status InsertRow(int handle, const char* image);
  Status UpdateRow(int handle, const char* image);
  // Removes the current row; the next MoveNext reaches the row that followed it.
  Status DeleteRow(int handle);
  Status RowCount(int handle, int32_t* count);

  // Everything written is in the file afterwards (not synced to disk).
  Status CloseTable(int handle);
  Status CloseAll();

  static Status DeleteFile(const std::string& path);
  // For installation: make a closed database durable, then put it in place atomically. Members,
  // so that the options' fault injection reaches them.
  Status SyncFile(const std::string& path);
  Status SyncDirectoryOf(const std::string& path);
  Status RenameAtomic(const std::string& from, const std::string& to);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lexi

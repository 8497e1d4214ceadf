// The indexed table store: named tables of fixed-layout rows in one database file, each with
// non-unique indexes of up to three key columns, a current index and a current row, reached by
// small handle numbers. Implemented over LMDB (one sub-database per table, one per index; see
// db_file.h and index_codec.h). Paths given here are host paths; callers resolve DOS names first.
//
// Key order: integers as signed numbers; text by unsigned byte of the blank-padded column
// value (an unpadded key finds the padded value, code 255 sorts after every letter); rows with
// equal keys in insertion order. Before SetIndex a table's order is insertion order.
//
// Every index entry carries the whole row, so a table read only through its indexes need not
// keep its rows apart as well (KeepRowsInIndexesOnly): it then takes a third of the room. The
// entries of inserted rows reach an index when it is next read (or the table closes), sorted,
// so rows may be inserted in any order and each index is still written in its own order.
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
#include <initializer_list>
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
  // Scratch tables that no other process sees (the searcher's): the file is made empty (what it
  // held is dropped) and holds no catalogue, so its tables and indexes exist while they are open
  // and a table opened again is empty. Nothing is synced or committed at close, the map starts
  // small, no page is released and no fault handling is set up for it. When the last table of
  // the file closes its rows are abandoned but the file stays open in the store, so the next
  // OpenTable of it in this mode (the next search) begins at once; CloseAll closes it. Rows
  // inserted before an index exists are written unindexed and CreateIndex sorts them once; an
  // index made first on an empty table and KeepRowsInIndexesOnly make inserts cheaper still.
  kTemporary,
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
  // (kReadWrite, kTemporary). Several tables of one file may be open at once, all in one mode.
  // `*handle` receives the handle.
  Status OpenTable(const std::string& path, const std::string& table, const Layout& layout,
                   int* handle, OpenMode mode = OpenMode::kReadWrite);
  // Indexes the rows present; later inserts, updates and deletes keep it current. Every index
  // is non-unique (`unique` is accepted and ignored). One to three key columns. Keys beyond the
  // options' sort_budget are sorted in runs in the options' scratch_dir.
  Status CreateIndex(int handle, const std::string& name, bool unique,
                     const std::vector<std::string>& key_columns);
  Status SetIndex(int handle, const std::string& name);
  // From now on the table's rows are kept only in its indexes (REQUIRES: at least one), which
  // hold them whole: the rows stored apart go, and inserts write index entries only. Recorded in
  // the file. Everything reads as before; only insertion order (SetIndex "") costs more, since
  // its first move gathers the rows from an index and sorts them by row number in memory.
  // Nothing happens for a table kept so already.
  Status KeepRowsInIndexesOnly(int handle);

  // Moves in the current index's order (insertion order before SetIndex).
  Status MoveFirst(int handle);
  Status MoveLast(int handle);
  Status MoveNext(int handle);
  Status MovePrevious(int handle);
  // Values for the first one to three key columns of the current index. The first row with
  // equal (or greater-or-equal) leading columns becomes current, else AtEnd holds.
  Status SeekEqual(int handle, const std::vector<KeyValue>& values);
  Status SeekGreaterOrEqual(int handle, const std::vector<KeyValue>& values);
  // The same without making a vector: SeekEqual(h, {int64_t{doc}, int64_t{item}}).
  Status SeekEqual(int handle, std::initializer_list<KeyValue> values);
  Status SeekGreaterOrEqual(int handle, std::initializer_list<KeyValue> values);
  bool AtEnd(int handle) const;
  bool AtBeginning(int handle) const;

  // Row images of the table's layout. REQUIRES for Read/Update/Delete: a current row.
  Status ReadRow(int handle, char* image);
  // Writes only the columns whose bits are set in `columns` (bit c for column c of the layout)
  // into their places in `image`; the other bytes of `image` are left as they are. For reading
  // a column or two of long rows.
  Status ReadColumns(int handle, uint64_t columns, char* image);
  // Reads up to `max` rows from the current one on into `images`, one image after another, and
  // moves past them, as ReadRow and MoveNext would `*count` times: at the end `*count` is less
  // than `max` and AtEnd holds (0 rows at an end already). For scans.
  Status ReadRows(int handle, char* images, int max, int* count);
  Status InsertRow(int handle, const char* image);
  // Inserts `count` rows whose images lie one after another at `images`, as InsertRow each.
  Status InsertRows(int handle, const char* images, int count);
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

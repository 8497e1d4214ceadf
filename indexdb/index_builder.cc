// Index bulk load (see index_builder.h).
#include "indexdb/index_builder.h"

#include <string>

#include "indexdb/coding.h"
#include "indexdb/index_writer.h"

namespace lexi {
namespace {

// Calls `visit(image, row)` for every row of the table's rows sub-database.
template <typename Visit>
Status ScanRows(DbFile* file, const TableDef& table, Visit visit) {
  MDB_cursor* cursor;
  int rc = mdb_cursor_open(file->txn(), table.rows, &cursor);
  if (rc != 0) return file->Broken("cannot read table " + table.name, rc);
  MDB_val key, value;
  Status status;
  std::size_t read = 0;
  for (rc = mdb_cursor_get(cursor, &key, &value, MDB_FIRST); rc == 0 && status.ok();
       rc = mdb_cursor_get(cursor, &key, &value, MDB_NEXT)) {
    // Visitors read the image at fixed offsets, so a record of another size must stop the scan
    // before it is handed on. The break leaves rc at 0; status alone carries the failure.
    if (key.mv_size != kRowNumberSize || value.mv_size != table.image_size) {
      status = file->Error("file is damaged (table " + table.name + ")");
      break;
    }
    // One pass over the rows in order: their pages are not needed again.
    if (++read % DbFile::kReadsPerCheck == 0) file->ReleaseMappedPages();
    status = visit(static_cast<const char*>(value.mv_data),
                   GetRowNumber(static_cast<const char*>(key.mv_data)));
  }
  mdb_cursor_close(cursor);
  // The visitor's status goes first: after a failed visit the loop step has already moved the
  // cursor, so rc describes the next record. An empty table ends with MDB_NOTFOUND at once and is
  // OK.
  if (!status.ok()) return status;
  if (rc != 0 && rc != MDB_NOTFOUND) return file->Broken("cannot read table " + table.name, rc);
  return Status::Ok();
}

// The same over the entries of `source`, an index of the table.
template <typename Visit>
Status ScanIndex(DbFile* file, const TableDef& table, const IndexDef& source, Visit visit) {
  const IndexCodec& codec = source.codec;
  MDB_cursor* cursor;
  int rc = mdb_cursor_open(file->txn(), source.dbi, &cursor);
  if (rc != 0) return file->Broken("cannot read index " + source.name, rc);
  // One buffer, overwritten for each entry: a visitor must take what it needs before it returns.
  std::string image(table.image_size, '\0');
  BlockPosition block;
  Status status;
  std::size_t read = 0;
  for (rc = source.blocks.Move(cursor, MDB_FIRST, &block); rc == 0 && status.ok();
       rc = source.blocks.Move(cursor, MDB_NEXT, &block)) {
    // Counted in entries, not blocks, and reset instead of tested by remainder, since a block can
    // step over a multiple. With an interval of 1000 and blocks of 300, the sum reaches 1200 at
    // the fourth block and triggers there.
    if ((read += block.count) >= DbFile::kReadsPerCheck) {
      read = 0;
      file->ReleaseMappedPages();
    }
    const char* prefix = static_cast<const char*>(block.key.mv_data);
    for (uint32_t i = 0; i < block.count && status.ok(); ++i) {
      const char* dup = source.blocks.Dup(block, i);
      codec.Assemble(prefix, dup, image.data());
      // The row number follows the key forms, and the duplicate starts prefix_size() bytes into
      // the entry. For a single int32 key that is 4 - 2, so offset 2 of the duplicate.
      status = visit(image.data(), GetRowNumber(dup + codec.key_size() - codec.prefix_size()));
    }
  }
  mdb_cursor_close(cursor);
  if (!status.ok()) return status;
  if (rc == MDB_CORRUPTED) return file->Error("file is damaged (index " + source.name + ")");
  if (rc != 0 && rc != MDB_NOTFOUND) return file->Broken("cannot read index " + source.name, rc);
  return Status::Ok();
}

}  // namespace

Status BuildInsertionView(DbFile* file, TableDef* table) {
  if (table->view != nullptr) return Status::Ok();
  // Any index would serve, as each entry holds the whole row; the table must have at least one.
  IndexDef* source = table->indexes.front().get();
  LEXI_RETURN_IF_ERROR(file->FlushPending(source));
  auto view = std::make_unique<InsertionView>(table->image_size);
  LEXI_RETURN_IF_ERROR(ScanIndex(file, *table, *source, [&](const char* image, uint32_t row) {
    view->Add(row, image);
    return Status::Ok();
  }));
  // Rows arrived in the source index's key order.
  view->Sort();
  // Attached only after a complete scan, so a failure leaves the table without a view and a later
  // call starts again.
  table->view = std::move(view);
  return Status::Ok();
}

Status BuildIndex(DbFile* file, TableDef* table, IndexDef* index) {
  const IndexCodec& codec = index->codec;
  PendingEntries entries(codec.entry_size(), file->options().sort_budget,
                         file->options().scratch_dir, /*build=*/true);
  std::string entry(codec.entry_size(), '\0');
  auto add = [&](const char* image, uint32_t row) {
    codec.MakeEntry(image, row, entry.data());
    return entries.Add(file, index, entry.data());
  };
  Status status;
  if (table->rows_kept) {
    status = ScanRows(file, *table, add);
  } else {
    IndexDef* source = nullptr;
    // Skips the index being filled, which is still empty; of the others, the last one wins.
    for (auto& other : table->indexes) {
      if (other.get() != index) source = other.get();
    }
    if (source == nullptr) return file->Error("table " + table->name + " has no rows to index");
    LEXI_RETURN_IF_ERROR(file->FlushPending(source));
    status = ScanIndex(file, *table, *source, add);
  }
  if (status.ok()) status = entries.Flush(file, index);
  // rfind from position 0 matches only at the start: messages already beginning with "Database "
  // pass unchanged, others gain the index's name.
  if (!status.ok() && status.message().rfind("Database ", 0) != 0) {
    return file->Error("index " + index->name + " not built: " + status.message());
  }
  return status;
}

}  // namespace lexi

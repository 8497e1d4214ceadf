// Index bulk load (see index_builder.h).
#include "indexdb/index_builder.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "indexdb/coding.h"
#include "indexdb/record_sorter.h"

namespace lexi {
namespace {

// Appends records in key order to the index, keeping its cursor across commits.
class Appender : public CursorUser {
 public:
  Appender(DbFile* file, const IndexDef& index) : file_(file), index_(index) {
    file_->AddCursorUser(this);
  }
  ~Appender() override {
    if (cursor_ != nullptr) mdb_cursor_close(cursor_);
    file_->RemoveCursorUser(this);
  }
  void SuspendCursor() override {
    if (cursor_ != nullptr) mdb_cursor_close(cursor_);
    cursor_ = nullptr;
  }
  Status Append(const char* record, std::size_t record_size) {
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite(record_size, true));
    if (cursor_ == nullptr) {
      int rc = mdb_cursor_open(file_->txn(), index_.dbi, &cursor_);
      if (rc != 0) {
        cursor_ = nullptr;
        return file_->Broken("cannot build index " + index_.name, rc);
      }
    }
    std::size_t key_size = index_.codec.key_size();
    MDB_val key{key_size, const_cast<char*>(record)};
    MDB_val value{record_size - key_size, const_cast<char*>(record + key_size)};
    int rc = mdb_cursor_put(cursor_, &key, &value, MDB_APPEND);
    if (rc != 0) return file_->Broken("cannot build index " + index_.name, rc);
    return Status::Ok();
  }

 private:
  DbFile* file_;
  const IndexDef& index_;
  MDB_cursor* cursor_ = nullptr;
};

}  // namespace

Status BuildIndex(DbFile* file, const TableDef& table, const IndexDef& index) {
  const IndexCodec& codec = index.codec;
  const std::size_t key_size = codec.key_size();
  const std::size_t record_size = key_size + codec.value_size();
  MDB_stat stat;
  int rc = mdb_stat(file->txn(), table.rows, &stat);
  if (rc != 0) return file->Broken("cannot read table " + table.name, rc);
  // A run holds what the budget allows, or the whole table when that is less. When there are
  // several, all are spilled: the merge needs only their read-back windows.
  RecordSorter::Options options;
  options.record_size = record_size;
  options.key_size = key_size;
  options.run_records = std::min<std::size_t>(
      file->options().sort_budget / (record_size + RecordSorter::kSortBytesPerRecord),
      stat.ms_entries);
  options.scratch_dir = file->options().scratch_dir;
  RecordSorter sorter(options);
  auto failed = [&](const Status& status) {
    return file->Error("index " + index.name + " not built: " + status.message());
  };

  MDB_cursor* cursor;
  rc = mdb_cursor_open(file->txn(), table.rows, &cursor);
  if (rc != 0) return file->Broken("cannot read table " + table.name, rc);
  MDB_val key, value;
  Status status;
  std::size_t read = 0;
  for (rc = mdb_cursor_get(cursor, &key, &value, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(cursor, &key, &value, MDB_NEXT)) {
    if (key.mv_size != kRowNumberSize || value.mv_size != table.image_size) {
      status = file->Error("file is damaged (table " + table.name + ")");
      break;
    }
    // One pass over the rows in order: their pages are not needed again.
    if (++read % DbFile::kReadsPerCheck == 0) file->ReleaseMappedPages();
    const uint64_t row = GetRowNumber(static_cast<const char*>(key.mv_data));
    const char* image = static_cast<const char*>(value.mv_data);
    status = sorter.Add([&](char* record) {
      codec.MakeKey(image, row, record);
      codec.MakeValue(image, record + key_size);
    });
    if (!status.ok()) {
      status = failed(status);
      break;
    }
  }
  mdb_cursor_close(cursor);
  if (!status.ok()) {
    file->stats().runs_spilled += sorter.stats().runs_spilled;
    return status;
  }
  if (rc != MDB_NOTFOUND) return file->Broken("cannot read table " + table.name, rc);

  Appender appender(file, index);
  Status appended;  // a failure of the file, returned as it is
  status = sorter.Merge([&](const char* record, std::size_t, bool* stop) {
    appended = appender.Append(record, record_size);
    *stop = !appended.ok();
    return Status();
  });
  file->stats().runs_spilled += sorter.stats().runs_spilled;
  LEXI_RETURN_IF_ERROR(appended);
  return status.ok() ? status : failed(status);
}

}  // namespace lexi

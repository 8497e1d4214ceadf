// The table store's operations over DbFile (see table_store.h and db_file.h). Each handle is one
// open table with its current index and a cursor in the file's transaction; the position is
// one of: on a row, past the end, before the start, empty table, or just after a removed row
// (the removed row's key is kept so MoveNext and MovePrevious find its neighbours).
#include "indexdb/table_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>

#include "indexdb/db_file.h"
#include "indexdb/fault_guard.h"
#include "indexdb/index_builder.h"
#include "indexdb/key_codec.h"

namespace lexi {
namespace {

enum class Pos { kRow, kEnd, kBeginning, kEmpty, kRemoved };

MDB_val Val(const std::string& s) { return MDB_val{s.size(), const_cast<char*>(s.data())}; }

class Handle : public CursorUser {
 public:
  Handle(DbFile* file, TableDef* table)
      : file_(file), table_(table), entry_value_size_(table->image_size) {
    file_->AddCursorUser(this);
  }
  ~Handle() override {
    SuspendCursor();
    file_->RemoveCursorUser(this);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  DbFile* file() const { return file_; }
  TableDef* table() const { return table_; }
  Pos pos() const { return pos_; }

  void SuspendCursor() override {
    if (cursor_ != nullptr) {
      MDB_val k, v;
      if (pos_ == Pos::kRow) {
        if (mdb_cursor_get(cursor_, &k, &v, MDB_GET_CURRENT) == 0) {
          saved_.assign(static_cast<char*>(k.mv_data), k.mv_size);
          resume_ = true;
        } else {
          pos_ = Pos::kEnd;
        }
      }
      mdb_cursor_close(cursor_);
      cursor_ = nullptr;
    }
    if (append_ != nullptr) mdb_cursor_close(append_);
    append_ = nullptr;
  }

  Status SetIndex(const std::string& name) {
    const IndexDef* index = nullptr;
    if (!name.empty()) {
      index = table_->FindIndex(name);
      if (index == nullptr) return file_->Error("table " + table_->name + " has no index " + name);
    }
    SuspendCursor();
    resume_ = false;
    index_ = index;
    entry_key_size_ = index != nullptr ? index->codec.key_size() : kRowNumberSize;
    entry_value_size_ = index != nullptr ? index->codec.value_size() : table_->image_size;
    pos_ = Pos::kEnd;
    return Status::Ok();
  }

  // The scan's step from a row with its cursor in place; small, so that it is inlined.
  Status Next() {
    if (pos_ != Pos::kRow || cursor_ == nullptr) return Move(MDB_NEXT);
    file_->NoteRead();
    int rc = mdb_cursor_get(cursor_, &key_, &value_, MDB_NEXT);
    if (rc != 0) return Settle(rc, Pos::kEnd);
    entry_writes_ = file_->writes();
    return Status();
  }

  Status Move(MDB_cursor_op op) {
    file_->NoteRead();
    LEXI_RETURN_IF_ERROR(EnsureCursor());
    switch (op) {
      case MDB_FIRST:
      case MDB_LAST:
        return Get(op, Pos::kEmpty);
      case MDB_NEXT:
        if (pos_ == Pos::kEnd) return Status::Ok();
        if (pos_ == Pos::kBeginning || pos_ == Pos::kEmpty) return Move(MDB_FIRST);
        if (pos_ == Pos::kRemoved) return SeekKey(saved_, MDB_SET_RANGE, Pos::kEnd);
        return Get(MDB_NEXT, Pos::kEnd);
      case MDB_PREV:
        if (pos_ == Pos::kBeginning) return Status::Ok();
        if (pos_ == Pos::kEnd || pos_ == Pos::kEmpty) return Move(MDB_LAST);
        if (pos_ == Pos::kRemoved) {
          LEXI_RETURN_IF_ERROR(SeekKey(saved_, MDB_SET_RANGE, Pos::kEnd));
          if (pos_ == Pos::kEnd) return Move(MDB_LAST);
        }
        return Get(MDB_PREV, Pos::kBeginning);
      default:
        return file_->Error("unsupported move");
    }
  }

  Status Seek(const std::vector<KeyValue>& values, bool equal) {
    if (index_ == nullptr) return file_->Error("seek in table " + table_->name + " without an index");
    if (values.empty() || values.size() > index_->columns.size()) {
      return file_->Error("seek in " + table_->name + "." + index_->name + " with " +
                          std::to_string(values.size()) + " values");
    }
    prefix_.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Column& column =
          table_->layout.columns[static_cast<std::size_t>(index_->columns[i])];
      Status status = AppendKeyValue(column, values[i], &prefix_);
      if (!status.ok()) return file_->Error("seek in " + index_->name + ": " + status.message());
    }
    file_->NoteRead();
    LEXI_RETURN_IF_ERROR(EnsureCursor());
    LEXI_RETURN_IF_ERROR(SeekKey(prefix_, MDB_SET_RANGE, Pos::kEnd));
    if (equal && pos_ == Pos::kRow &&
        (key_.mv_size < prefix_.size() ||
         std::memcmp(key_.mv_data, prefix_.data(), prefix_.size()) != 0)) {
      pos_ = Pos::kEnd;
    }
    return Status::Ok();
  }

  // The current entry of the order sub-database, checked for its sizes. The entry found by the
  // last move stays valid until the file is next written.
  Status Current(MDB_val* key, MDB_val* value) {
    if (pos_ != Pos::kRow) return file_->Error("no current row in table " + table_->name);
    if (cursor_ == nullptr || entry_writes_ != file_->writes()) {
      LEXI_RETURN_IF_ERROR(EnsureCursor());
      int rc = mdb_cursor_get(cursor_, &key_, &value_, MDB_GET_CURRENT);
      if (rc != 0) return file_->Broken("cannot read table " + table_->name, rc);
      entry_writes_ = file_->writes();
    }
    std::size_t key_size = index_ != nullptr ? index_->codec.key_size() : kRowNumberSize;
    std::size_t value_size = index_ != nullptr ? index_->codec.value_size() : table_->image_size;
    if (key_.mv_size != key_size || value_.mv_size != value_size) {
      return file_->Error("file is damaged (table " + table_->name + ")");
    }
    *key = key_;
    *value = value_;
    return Status::Ok();
  }

  // The current row's image and row number.
  Status CurrentRow(char* image, uint64_t* row) {
    MDB_val k{0, nullptr}, v{0, nullptr};
    LEXI_RETURN_IF_ERROR(Current(&k, &v));
    const char* key = static_cast<const char*>(k.mv_data);
    if (index_ != nullptr) {
      index_->codec.Assemble(key, static_cast<const char*>(v.mv_data), image);
    } else {
      std::memcpy(image, v.mv_data, table_->image_size);
    }
    if (row != nullptr) *row = GetRowNumber(key + k.mv_size - kRowNumberSize);
    return Status::Ok();
  }

  Status Read(char* image) {
    if (pos_ == Pos::kRow && cursor_ != nullptr && entry_writes_ == file_->writes() &&
        key_.mv_size == entry_key_size_ && value_.mv_size == entry_value_size_) {
      // The entry found by the last move, with its sizes as they must be: the scan's read.
      if (index_ != nullptr) {
        index_->codec.Assemble(static_cast<const char*>(key_.mv_data),
                               static_cast<const char*>(value_.mv_data), image);
      } else {
        std::memcpy(image, value_.mv_data, table_->image_size);
      }
      return Status();
    }
    return CurrentRow(image, nullptr);
  }

  Status Insert(const char* image) {
    const std::size_t size = table_->image_size;
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite((kRowNumberSize + size) * (1 + table_->indexes.size()),
                                            table_->indexes.empty(), table_->indexes.size()));
    if (append_ == nullptr) {
      int rc = mdb_cursor_open(file_->txn(), table_->rows, &append_);
      if (rc != 0) {
        append_ = nullptr;
        return file_->Broken("cannot write table " + table_->name, rc);
      }
    }
    uint64_t row = table_->next_row;
    char row_key[kRowNumberSize];
    PutRowNumber(row, row_key);
    MDB_val k{kRowNumberSize, row_key}, v{size, const_cast<char*>(image)};
    int rc = mdb_cursor_put(append_, &k, &v, MDB_APPEND);
    if (rc != 0) return file_->Broken("cannot write table " + table_->name, rc);
    ++table_->next_row;
    for (const auto& index : table_->indexes) {
      LEXI_RETURN_IF_ERROR(PutIndexEntry(*index, image, row));
    }
    return Status::Ok();
  }

  Status Update(const char* image) {
    if (pos_ != Pos::kRow) return file_->Error("no current row in table " + table_->name);
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite(table_->image_size, false, 1 + table_->indexes.size()));
    std::string old_image(table_->image_size, '\0');
    uint64_t row = 0;
    LEXI_RETURN_IF_ERROR(CurrentRow(old_image.data(), &row));
    std::string new_order_key;
    for (const auto& index : table_->indexes) {
      std::string old_key = index->codec.Key(old_image.data(), row);
      std::string new_key = index->codec.Key(image, row);
      if (old_key != new_key) {
        MDB_val ok = Val(old_key);
        int rc = mdb_del(file_->txn(), index->dbi, &ok, nullptr);
        if (rc != 0) return file_->Broken("cannot write index " + index->name, rc);
      }
      LEXI_RETURN_IF_ERROR(PutIndexEntry(*index, image, row));
      if (index.get() == index_) new_order_key = new_key;
    }
    char row_key[kRowNumberSize];
    PutRowNumber(row, row_key);
    MDB_val rk{kRowNumberSize, row_key}, rv{table_->image_size, const_cast<char*>(image)};
    int rc = mdb_put(file_->txn(), table_->rows, &rk, &rv, 0);
    if (rc != 0) return file_->Broken("cannot write table " + table_->name, rc);
    if (index_ == nullptr) new_order_key.assign(row_key, kRowNumberSize);
    // The updated row stays current, wherever its new key put it.
    return SeekKey(new_order_key, MDB_SET_KEY, Pos::kEnd);
  }

  Status Delete() {
    if (pos_ != Pos::kRow) return file_->Error("no current row in table " + table_->name);
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite(table_->image_size, false, 1 + table_->indexes.size()));
    std::string image(table_->image_size, '\0');
    uint64_t row = 0;
    LEXI_RETURN_IF_ERROR(CurrentRow(image.data(), &row));
    std::string order_key(static_cast<char*>(key_.mv_data), key_.mv_size);
    for (const auto& index : table_->indexes) {
      std::string key = index->codec.Key(image.data(), row);
      MDB_val ik = Val(key);
      int rc = mdb_del(file_->txn(), index->dbi, &ik, nullptr);
      if (rc != 0) return file_->Broken("cannot write index " + index->name, rc);
    }
    char row_key[kRowNumberSize];
    PutRowNumber(row, row_key);
    MDB_val rk{kRowNumberSize, row_key};
    int rc = mdb_del(file_->txn(), table_->rows, &rk, nullptr);
    if (rc != 0) return file_->Broken("cannot write table " + table_->name, rc);
    saved_ = order_key;
    pos_ = Pos::kRemoved;
    return Status::Ok();
  }

 private:
  MDB_dbi OrderDbi() const { return index_ != nullptr ? index_->dbi : table_->rows; }

  Status EnsureCursor() {
    if (cursor_ != nullptr) return Status::Ok();
    if (file_->txn() == nullptr) return file_->Error("unusable after an earlier failure");
    int rc = mdb_cursor_open(file_->txn(), OrderDbi(), &cursor_);
    if (rc != 0) {
      cursor_ = nullptr;
      return file_->Broken("cannot read table " + table_->name, rc);
    }
    if (resume_) {
      resume_ = false;
      if (pos_ == Pos::kRow) {
        std::string key = saved_;
        return SeekKey(key, MDB_SET_KEY, Pos::kEnd);
      }
    }
    return Status::Ok();
  }

  Status PutIndexEntry(const IndexDef& index, const char* image, uint64_t row) {
    char key[kMaxEntry], value[kMaxEntry];
    if (index.codec.key_size() > kMaxEntry || index.codec.value_size() > kMaxEntry) {
      return file_->Error("row of table " + table_->name + " too long for index " + index.name);
    }
    index.codec.MakeKey(image, row, key);
    index.codec.MakeValue(image, value);
    MDB_val k{index.codec.key_size(), key}, v{index.codec.value_size(), value};
    int rc = mdb_put(file_->txn(), index.dbi, &k, &v, 0);
    if (rc != 0) return file_->Broken("cannot write index " + index.name, rc);
    return Status::Ok();
  }

  Status SeekKey(const std::string& key, MDB_cursor_op op, Pos not_found) {
    key_ = Val(key);
    return Settle(mdb_cursor_get(cursor_, &key_, &value_, op), not_found);
  }

  Status Get(MDB_cursor_op op, Pos not_found) {
    return Settle(mdb_cursor_get(cursor_, &key_, &value_, op), not_found);
  }

  // Takes the outcome of a positioning call that filled key_ and value_.
  Status Settle(int rc, Pos not_found) {
    if (rc == 0) {
      pos_ = Pos::kRow;
      entry_writes_ = file_->writes();
      return Status::Ok();
    }
    pos_ = not_found;
    if (rc == MDB_NOTFOUND) return Status::Ok();
    return file_->Broken("cannot read table " + table_->name, rc);
  }

  static constexpr std::size_t kMaxEntry = 4096;

  DbFile* file_;
  TableDef* table_;
  const IndexDef* index_ = nullptr;
  MDB_cursor* cursor_ = nullptr;
  MDB_cursor* append_ = nullptr;
  Pos pos_ = Pos::kEnd;
  MDB_val key_{0, nullptr};    // the current entry, as the last positioning call found it,
  MDB_val value_{0, nullptr};  // valid while file_->writes() equals entry_writes_
  uint64_t entry_writes_ = 0;
  std::size_t entry_key_size_ = kRowNumberSize;  // the sizes of the order's entries
  std::size_t entry_value_size_;
  std::string prefix_;
  std::string saved_;
  bool resume_ = false;
};

Status PlainError(const std::string& path, const std::string& what) {
  return Status::Error("File " + path + " : " + what + " (" + std::strerror(errno) + ")");
}

}  // namespace

struct TableStore::Impl {
  explicit Impl(StoreOptions o) : options(std::move(o)) {}

  // Every file opened keeps pointers to these two, so the Impl never moves.
  const StoreOptions options;
  StoreStats stats;
  std::map<std::string, std::unique_ptr<DbFile>> files;
  // Handle numbers index this table; a closed handle's entry stays empty (numbers are not
  // reused, so a stale number never reaches another table).
  std::vector<std::unique_ptr<Handle>> handles = std::vector<std::unique_ptr<Handle>>(1);

  // A scan calls three operations per row on one handle: the last handle found is kept, so
  // they skip the table lookup. Reset whenever a handle closes.
  Handle* Get(int handle) const {
    if (handle == last_number && last != nullptr) return last;
    if (handle <= 0 || static_cast<std::size_t>(handle) >= handles.size()) return nullptr;
    Handle* h = handles[static_cast<std::size_t>(handle)].get();
    last_number = handle;
    last = h;
    return h;
  }
  mutable int last_number = 0;
  mutable Handle* last = nullptr;

  bool InjectedFault(StoreFaults::Kind kind) const;

  bool InUse(const DbFile* file) const {
    for (const auto& h : handles) {
      if (h != nullptr && h->file() == file) return true;
    }
    return false;
  }

  Status CloseHandle(int handle) {
    Handle* h = Get(handle);
    if (h == nullptr) return Status::Error("Table store: no open table " + std::to_string(handle));
    DbFile* file = h->file();
    last_number = 0;
    last = nullptr;
    handles[static_cast<std::size_t>(handle)].reset();
    if (InUse(file)) return Status::Ok();
    Status status = file->Close();
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (it->second.get() == file) {
        files.erase(it);
        break;
      }
    }
    return status;
  }
};

#define LEXI_HANDLE(var, handle)                                                        \
  Handle* var = impl_->Get(handle);                                                     \
  if (var == nullptr) {                                                                 \
    return Status::Error("Table store: no open table " + std::to_string(handle));       \
  }                                                                                     \
  SetActiveMapping(var->file()->map_slot())

TableStore::TableStore() : TableStore(StoreOptions()) {}

TableStore::TableStore(StoreOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

TableStore::~TableStore() { (void)CloseAll(); }

TableStore::TableStore(TableStore&& other) noexcept
    : impl_(std::exchange(other.impl_, std::make_unique<Impl>(other.impl_->options))) {}

TableStore& TableStore::operator=(TableStore&& other) noexcept {
  if (this != &other) {
    (void)CloseAll();
    impl_ = std::exchange(other.impl_, std::make_unique<Impl>(other.impl_->options));
  }
  return *this;
}

const StoreOptions& TableStore::options() const { return impl_->options; }

const StoreStats& TableStore::stats() const { return impl_->stats; }

Status TableStore::OpenTable(const std::string& path, const std::string& table, const Layout& layout,
                             int* handle, OpenMode mode) {
  // Two environments on one file would each believe they own it: names that lead to the same
  // file share one.
  std::error_code ec;
  std::string file_key = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) file_key = path;
  auto it = impl_->files.find(file_key);
  if (it == impl_->files.end()) {
    std::unique_ptr<DbFile> file;
    LEXI_RETURN_IF_ERROR(DbFile::Open(path, mode, impl_->options, &impl_->stats, &file));
    it = impl_->files.emplace(file_key, std::move(file)).first;
  } else if (it->second->read_only() && mode == OpenMode::kReadWrite) {
    return it->second->Error("already open read-only");
  }
  DbFile* file = it->second.get();
  TableDef* def = nullptr;
  Status status = file->OpenTable(table, layout, &def);
  if (!status.ok()) {
    if (!impl_->InUse(file)) {
      (void)file->Close();
      impl_->files.erase(it);
    }
    return status;
  }
  *handle = static_cast<int>(impl_->handles.size());
  impl_->handles.push_back(std::make_unique<Handle>(file, def));
  return Status::Ok();
}

Status TableStore::CreateIndex(int handle, const std::string& name, bool /*unique*/,
                               const std::vector<std::string>& key_columns) {
  LEXI_HANDLE(h, handle);
  TableDef* table = h->table();
  DbFile* file = h->file();
  if (key_columns.empty() || key_columns.size() > 3) {
    return file->Error("index " + name + " needs one to three key columns");
  }
  if (name.empty() || name.find('.') != std::string::npos) {
    return file->Error("bad index name \"" + name + "\"");
  }
  std::vector<int> columns;
  for (const std::string& column : key_columns) {
    int c = table->layout.Find(column);
    if (c < 0) return file->Error("table " + table->name + " has no column " + column);
    columns.push_back(c);
  }
  if (const IndexDef* existing = table->FindIndex(name)) {
    if (existing->columns == columns) return Status::Ok();
    return file->Error("index " + table->name + "." + name + " exists with other columns");
  }
  IndexDef* index = nullptr;
  LEXI_RETURN_IF_ERROR(file->AddIndex(table, name, columns, &index));
  Status built = BuildIndex(file, *table, *index);
  // A half-built index, once committed, would miss rows: the file is broken, as after any
  // failed write, so that it is never committed.
  if (!built.ok()) file->MarkBroken();
  return built;
}

Status TableStore::SetIndex(int handle, const std::string& name) {
  LEXI_HANDLE(h, handle);
  return h->SetIndex(name);
}

Status TableStore::MoveFirst(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Move(MDB_FIRST);
}

Status TableStore::MoveLast(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Move(MDB_LAST);
}

Status TableStore::MoveNext(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Next();
}

Status TableStore::MovePrevious(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Move(MDB_PREV);
}

Status TableStore::SeekEqual(int handle, const std::vector<KeyValue>& values) {
  LEXI_HANDLE(h, handle);
  return h->Seek(values, true);
}

Status TableStore::SeekGreaterOrEqual(int handle, const std::vector<KeyValue>& values) {
  LEXI_HANDLE(h, handle);
  return h->Seek(values, false);
}

bool TableStore::AtEnd(int handle) const {
  Handle* h = impl_->Get(handle);
  return h == nullptr || h->pos() == Pos::kEnd || h->pos() == Pos::kEmpty;
}

bool TableStore::AtBeginning(int handle) const {
  Handle* h = impl_->Get(handle);
  return h == nullptr || h->pos() == Pos::kBeginning || h->pos() == Pos::kEmpty;
}

Status TableStore::ReadRow(int handle, char* image) {
  LEXI_HANDLE(h, handle);
  return h->Read(image);
}

Status TableStore::InsertRow(int handle, const char* image) {
  LEXI_HANDLE(h, handle);
  return h->Insert(image);
}

Status TableStore::UpdateRow(int handle, const char* image) {
  LEXI_HANDLE(h, handle);
  return h->Update(image);
}

Status TableStore::DeleteRow(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Delete();
}

Status TableStore::RowCount(int handle, int32_t* count) {
  LEXI_HANDLE(h, handle);
  DbFile* file = h->file();
  if (file->txn() == nullptr) return file->Error("unusable after an earlier failure");
  MDB_stat stat;
  int rc = mdb_stat(file->txn(), h->table()->rows, &stat);
  if (rc != 0) return file->Broken("cannot read table " + h->table()->name, rc);
  if (stat.ms_entries > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return file->Error("table " + h->table()->name + " has too many rows to count");
  }
  *count = static_cast<int32_t>(stat.ms_entries);
  return Status::Ok();
}

Status TableStore::CloseTable(int handle) { return impl_->CloseHandle(handle); }

Status TableStore::CloseAll() {
  Status first;
  for (std::size_t i = 1; i < impl_->handles.size(); ++i) {
    if (impl_->handles[i] == nullptr) continue;
    Status status = impl_->CloseHandle(static_cast<int>(i));
    if (first.ok() && !status.ok()) first = status;
  }
  for (auto& [path, file] : impl_->files) {
    Status status = file->Close();
    if (first.ok() && !status.ok()) first = status;
  }
  impl_->files.clear();
  return first;
}

Status TableStore::DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return PlainError(path, "cannot delete");
  return Status::Ok();
}

bool TableStore::Impl::InjectedFault(StoreFaults::Kind kind) const {
  return options.faults != nullptr && options.faults->ShouldFail(kind);
}

Status TableStore::SyncFile(const std::string& path) {
  if (impl_->InjectedFault(StoreFaults::Kind::kSync)) {
    return Status::Error("File " + path + " : cannot sync (injected fault)");
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PlainError(path, "cannot open to sync");
  int rc = fsync(fd);
  int saved = errno;
  close(fd);
  errno = saved;
  if (rc != 0) return PlainError(path, "cannot sync");
  return Status::Ok();
}

Status TableStore::SyncDirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (impl_->InjectedFault(StoreFaults::Kind::kSync)) {
    return Status::Error("Directory " + dir + " : cannot sync (injected fault)");
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PlainError(dir, "cannot open directory to sync");
  int rc = fsync(fd);
  int saved = errno;
  close(fd);
  errno = saved;
  if (rc != 0) return PlainError(dir, "cannot sync directory");
  return Status::Ok();
}

Status TableStore::RenameAtomic(const std::string& from, const std::string& to) {
  if (impl_->InjectedFault(StoreFaults::Kind::kRename)) {
    return Status::Error("File " + from + " : cannot rename to " + to + " (injected fault)");
  }
  if (rename(from.c_str(), to.c_str()) != 0) return PlainError(from, "cannot rename to " + to);
  return Status::Ok();
}

}  // namespace lexi

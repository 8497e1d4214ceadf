// The database file: environment, transaction, catalogue (see db_file.h).
#include "indexdb/db_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "indexdb/fault_guard.h"
#include "indexdb/file_check.h"
#include "indexdb/key_codec.h"

namespace lexi {
namespace {

// The catalogue is one named database of text keys and values: "format", "table:T" (layout),
// "rows:T" (set once the rows are dropped), "next:T", "count:T" and "index:T.I" (column numbers).
// Its name starts with "_", which OpenTable refuses for tables, so the two cannot clash.
constexpr const char* kSchemaDb = "_Schema";
constexpr const char* kFormatKey = "format";
constexpr const char* kIndexesOnly = "indexes";
// An index entry's block key and duplicate together: one entry must fit a block.
constexpr std::size_t kMaxBlockEntry = 2000;

// A temporary file's transactions: a small map, and commits early enough that one transaction
// never needs more of it than the headroom.
constexpr std::size_t kTemporaryHeadroom = std::size_t{32} << 20;
constexpr std::size_t kTemporaryScatteredWrites = 1000;
constexpr std::size_t kTemporaryAppendBytes = std::size_t{8} << 20;

// Rounds up to a whole number of MiB: 1 byte gives 1 MiB, exactly 1 MiB stays, and one byte more
// gives 2 MiB.
std::size_t RoundUpToMegabyte(std::size_t bytes) {
  return ((bytes + (std::size_t{1} << 20) - 1) >> 20) << 20;
}
// Named databases open at once: the catalogue, the rows of a table and each index take one apiece.
constexpr unsigned kMaxDbs = 128;

// One line per column, such as "A t8" for a text column A of width 8. OpenTable compares this text
// with the stored one, so a change of name, type, width or column order counts as another layout,
// and a change of this form would make existing files unreadable.
std::string LayoutText(const Layout& layout) {
  std::string text;
  for (const Column& c : layout.columns) {
    text += c.name;
    switch (c.type) {
      case ColumnType::kInt16:
        text += " i2";
        break;
      case ColumnType::kInt32:
        text += " i4";
        break;
      case ColumnType::kFloat64:
        text += " f8";
        break;
      case ColumnType::kText:
        text += " t" + std::to_string(c.width);
        break;
    }
    text += '\n';
  }
  return text;
}

// Points into `s` without copying, so the string must outlive the LMDB call; callers keep it in a
// named variable.
MDB_val Val(const std::string& s) { return MDB_val{s.size(), const_cast<char*>(s.data())}; }

// Each number is closed by a comma, the last one too: columns 0 and 2 give "0,2,". ParseColumns
// relies on that closing comma and drops a tail without one.
std::string ColumnsText(const std::vector<int>& columns) {
  std::string text;
  for (int c : columns) text += std::to_string(c) + ",";
  return text;
}

std::vector<int> ParseColumns(const std::string& text) {
  std::vector<int> columns;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    columns.push_back(std::atoi(text.substr(start, i - start).c_str()));
    start = i + 1;
  }
  return columns;
}

// Full means that less than 1 MiB is left to ordinary users on the file system that holds `path`.
// When that cannot be found out the answer is false, and the caller falls back on LMDB's own
// message.
bool DiskIsFull(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct statvfs fs;
  if (statvfs(dir.c_str(), &fs) != 0) return false;
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < (1u << 20);
}

void LmdbAssert(MDB_env* env, const char* /*message*/) {
  // LMDB found its own structures inconsistent: the file is damaged.
  const char* path = "";
  mdb_env_get_path(env, &path);
  EndForDamagedFile(path);
}

}  // namespace

Status DbFile::Error(const std::string& what) const {
  return Status::Error("Database " + path_ + " : " + what);
}

Status DbFile::Error(const std::string& what, int rc) const {
  std::string reason;
  // LMDB answers MDB_BAD_TXN to each use of a transaction that an earlier error spoiled. Without
  // this test the switch below would call the file damaged.
  if (broken_ && rc == MDB_BAD_TXN) return Error(what + ": unusable after an earlier failure");
  switch (rc) {
    case MDB_CORRUPTED:
    case MDB_PAGE_NOTFOUND:
    case MDB_BAD_TXN:
      reason = "file is damaged";
      break;
    case MDB_INVALID:
    case MDB_VERSION_MISMATCH:
      reason = "not a database file";
      break;
    case MDB_MAP_FULL:
      reason = "database map is full";
      break;
    case MDB_TXN_FULL:
      reason = "transaction too large";
      break;
    case ENOSPC:
      reason = "disk full";
      break;
    case EIO:
      // LMDB reports a short write as EIO; on a full file system that is what it is.
      reason = DiskIsFull(path_) ? "disk full" : mdb_strerror(rc);
      break;
    default:
      reason = mdb_strerror(rc);
  }
  return Error(what + ": " + reason);
}

// For failures that leave the transaction in doubt. A file open for writing is marked, so that
// BeforeWrite refuses further writes and Close aborts instead of committing half a change; a
// read-only file has nothing to lose and is not marked.
Status DbFile::Broken(const std::string& what, int rc) {
  if (!read_only_) broken_ = true;
  return Error(what, rc);
}

Status DbFile::Open(const std::string& path, OpenMode mode, const StoreOptions& options,
                    StoreStats* stats, std::unique_ptr<DbFile>* out) {
  // On a failure below, the destructor ends the transaction and closes the environment, and `*out`
  // stays untouched. `options` and `stats` are kept as pointers, so they must outlive the file.
  std::unique_ptr<DbFile> file(new DbFile());
  file->options_ = &options;
  file->stats_ = stats;
  file->path_ = path;
  file->read_only_ = mode == OpenMode::kReadOnly;
  file->temporary_ = mode == OpenMode::kTemporary;
  LEXI_RETURN_IF_ERROR(file->OpenEnvironment());
  // A file opened for writing is a new piece of work: what the earlier ones left mapped is
  // looked at now, not only at this one's first commit.
  if (mode == OpenMode::kReadWrite) file->CheckMappedPages();
  *out = std::move(file);
  return Status::Ok();
}

// The free space the map must have when a transaction begins. It has to hold what one transaction
// can add, since the map cannot grow while one is open; the commit limits in BeforeWrite must
// therefore stay well below it.
std::size_t DbFile::Headroom() const {
  return temporary_ ? std::min(options_->map_headroom, kTemporaryHeadroom) : options_->map_headroom;
}

Status DbFile::OpenEnvironment() {
  struct stat st;
  bool exists = false;
  if (temporary_) {
    // Whatever the file held is dropped: a temporary file starts empty.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Error(std::string("cannot open (") + std::strerror(errno) + ")");
    close(fd);
  } else {
    // `exists` stays false for a temporary file, so its map is sized from 0. An existing but empty
    // file is taken as new when opened for writing and refused when read-only.
    exists = stat(path_.c_str(), &st) == 0;
    if (exists && st.st_size > 0) {
      LEXI_RETURN_IF_ERROR(CheckDatabaseFile(path_));
    } else if (read_only_) {
      if (!exists) return Error(std::string("cannot open (") + std::strerror(errno) + ")");
      return Error("not a database file");
    }
  }
  int rc = mdb_env_create(&env_);
  if (rc != 0) return Error("cannot create environment", rc);
  mdb_env_set_maxdbs(env_, kMaxDbs);
  mdb_env_set_assert(env_, LmdbAssert);
  // The path is the file itself, not a directory, and no lock file is made: LMDB then leaves it to
  // the callers to keep a writer apart from other users of the file.
  unsigned flags = MDB_NOSUBDIR | MDB_NOLOCK;
  if (read_only_) {
    flags |= MDB_RDONLY;
  } else {
    // A commit returns without waiting for the disk, so it outlives the end of the process but not
    // surely a loss of power.
    flags |= MDB_NOSYNC | MDB_NOMETASYNC;
    std::size_t current = exists ? static_cast<std::size_t>(st.st_size) : 0;
    // Twice the headroom, so that a fair amount can be written before GrowMapIfNeeded has to act.
    // An empty temporary file with 32 MiB of headroom gets a map of 64 MiB.
    std::size_t size = RoundUpToMegabyte(current + 2 * Headroom());
    mdb_env_set_mapsize(env_, size);
  }
  rc = mdb_env_open(env_, path_.c_str(), flags, 0644);
  if (rc != 0) {
    // LMDB wants the environment closed even after a failed open. Clearing the pointer keeps the
    // destructor from closing it again.
    mdb_env_close(env_);
    env_ = nullptr;
    return Error("cannot open", rc);
  }
  // Nobody else maps a temporary file, and a fault in it is no damage of an index.
  if (!temporary_) RegisterMap();
  // The catalogue is read inside a transaction, so this comes first. Temporary files have no
  // catalogue.
  LEXI_RETURN_IF_ERROR(Begin());
  return temporary_ ? Status::Ok() : OpenCatalogue();
}

Status DbFile::OpenCatalogue() {
  // A file open for writing gets the catalogue when it has none; a read-only one cannot, and is
  // refused.
  int rc = mdb_dbi_open(txn_, kSchemaDb, read_only_ ? 0 : MDB_CREATE, &schema_);
  if (rc == MDB_NOTFOUND) return Error("holds no tables of this system");
  if (rc != 0) return Broken("cannot read the catalogue", rc);
  MDB_val k{std::strlen(kFormatKey), const_cast<char*>(kFormatKey)}, v;
  rc = mdb_get(txn_, schema_, &k, &v);
  if (rc == 0) {
    const std::string text(static_cast<char*>(v.mv_data), v.mv_size);
    if (text == std::to_string(kFileFormat)) return Status::Ok();
    return Error("made in file format " + text +
                 ", which this version cannot read; build it again");
  }
  // No format entry means either a new file, whose catalogue is empty, or one from before formats
  // were recorded. The count of entries tells them apart.
  if (rc != MDB_NOTFOUND) return Broken("cannot read the catalogue", rc);
  MDB_stat stat;
  rc = mdb_stat(txn_, schema_, &stat);
  if (rc != 0) return Broken("cannot read the catalogue", rc);
  if (stat.ms_entries > 0) {
    // Tables without a format: the first format, which kept every row three times.
    return Error("made in file format 1, which this version cannot read; build it again");
  }
  if (read_only_) return Error("holds no tables of this system");
  const std::string text = std::to_string(kFileFormat);
  MDB_val nv = Val(text);
  // Part of the open transaction: the format reaches the file together with the first tables, or
  // not at all.
  rc = mdb_put(txn_, schema_, &k, &nv, 0);
  if (rc != 0) return Broken("cannot write the catalogue", rc);
  return Status::Ok();
}

void DbFile::RegisterMap() {
  // LMDB reports the map's address only for fixed maps, so it is looked up among the
  // process's mappings; the map spans the map size whether or not the file is that long.
  UnregisterMapping(map_slot_);
  map_slot_ = -1;
  map_start_ = nullptr;
  map_size_ = 0;
  const void* start = nullptr;
  std::size_t size = 0;
  MDB_envinfo info;
  // When the lookup fails, `map_start_` stays null and ReleaseMappedPages does nothing; the
  // database itself works on.
  if (FindFileMapping(path_, &start, &size) && mdb_env_info(env_, &info) == 0) {
    map_slot_ = RegisterMapping(start, std::max(size, info.me_mapsize), path_);
    map_start_ = static_cast<char*>(const_cast<void*>(start));
    map_size_ = size;
  }
}

namespace {

// The process's resident size (the second field of /proc/self/statm), or SIZE_MAX when it
// cannot be read. The file stays open: this is read every few thousand reads.
std::size_t ResidentBytes() {
  // Opened once and shared by all DbFile objects. Reading at offset 0 with pread gives fresh
  // figures each time without moving a shared file position.
  static const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SIZE_MAX;
  char text[256];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return SIZE_MAX;
  text[n] = '\0';
  unsigned long long size = 0, resident = 0, shared = 0;
  if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3) return SIZE_MAX;
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

// The maps are opened without MDB_WRITEMAP and hold no unwritten changes, so dropping their pages
// loses nothing: a page is read again when next touched.
void DbFile::CheckMappedPages() {
  reads_ = 0;
  // An unreadable size comes back as SIZE_MAX and so counts as above the limit; the pages are then
  // released rather than left to pile up.
  if (temporary_ || ResidentBytes() <= options_->resident_limit) return;
  // The resident size is the whole process's: every database's map leaves, not only this
  // one's. (A new database's work file, which took FileInfo while the documents were read,
  // kept 250 MB of its pages through the merge of a corpus of 2.5 GB, while only the file
  // being written gave its pages back.)
  ForEachMapping([](void* start, std::size_t size) { (void)madvise(start, size, MADV_DONTNEED); });
  ++stats_->page_releases;
}

void DbFile::ReleaseMappedPages() {
  reads_ = 0;
  if (map_start_ == nullptr) return;
  // Advice only: should it fail, the pages simply stay until the kernel reclaims them.
  (void)madvise(map_start_, map_size_, MADV_DONTNEED);
  ++stats_->page_releases;
}

Status DbFile::Begin() {
  int rc = mdb_txn_begin(env_, nullptr, read_only_ ? MDB_RDONLY : 0, &txn_);
  if (rc != 0) {
    txn_ = nullptr;
    // A read-only file is not marked broken, but its null `txn_` still makes OpenTable refuse.
    broken_ = !read_only_;
    return Error("cannot begin a transaction", rc);
  }
  return Status::Ok();
}

// Ends the transaction and begins the next. Pointers into the map and LMDB cursors from before the
// call are no longer good after it, which is why the cursor users are told first.
Status DbFile::Commit() {
  // Told while their pointers are still good, so that they keep a copy of their entries.
  for (CursorUser* user : cursor_users_) user->SuspendCursor();
  ++writes_;
  random_writes_ = 0;
  append_bytes_ = 0;
  // Written in the same transaction as the rows they describe, so that the file cannot hold new
  // rows beside old numbers.
  Status numbers = WriteRowNumbers();
  if (!numbers.ok()) return numbers;
  if (InjectedFault(StoreFaults::Kind::kCommit)) {
    mdb_txn_abort(txn_);
    txn_ = nullptr;
    broken_ = true;
    return Error("cannot write the file (injected fault)");
  }
  int rc = mdb_txn_commit(txn_);
  // LMDB frees the transaction whether or not the commit succeeds, so the pointer is cleared
  // before `rc` is looked at; otherwise the destructor would abort a freed transaction.
  txn_ = nullptr;
  if (rc != 0) {
    broken_ = true;
    return Error("cannot write the file", rc);
  }
  ++stats_->threshold_commits;
  // The map may be resized only while no transaction is open, so this has to stand between the
  // commit and Begin.
  LEXI_RETURN_IF_ERROR(GrowMapIfNeeded());
  CheckMappedPages();
  return Begin();
}

Status DbFile::WriteRowNumbers() {
  if (temporary_ || read_only_) return Status::Ok();
  // `numbers_written` is false while a table's numbers differ from the catalogue, so unchanged
  // tables cost nothing here. A table T whose next row is 42 gets "next:T" = "42".
  for (auto& [name, table] : tables_) {
    if (table->numbers_written) continue;
    std::vector<std::pair<std::string, std::string>> values{
        {"next:" + name, std::to_string(table->next_row)}};
    // While the rows are kept, their database knows its own number of entries; once they are
    // dropped, only this entry holds the count.
    if (!table->rows_kept) values.emplace_back("count:" + name, std::to_string(table->row_count));
    for (const auto& [key, text] : values) {
      MDB_val k = Val(key), v = Val(text);
      int rc = mdb_put(txn_, schema_, &k, &v, 0);
      if (rc != 0) return Broken("cannot write the catalogue", rc);
    }
    table->numbers_written = true;
  }
  return Status::Ok();
}

Status DbFile::GrowMapIfNeeded() {
  MDB_envinfo info;
  MDB_stat stat;
  if (mdb_env_info(env_, &info) != 0 || mdb_env_stat(env_, &stat) != 0) return Status::Ok();
  // Page numbers start at 0, so a last page of 999 with pages of 4096 bytes means 1000 pages, or
  // 4,096,000 bytes.
  std::size_t used = (info.me_last_pgno + 1) * stat.ms_psize;
  if (info.me_mapsize >= used + Headroom()) return Status::Ok();
  // Doubling keeps growths rare, and the second term covers a large jump in use. With a headroom
  // of 32 MiB, a map of 64 MiB and 40 MiB used, 64 is below 72, so the map becomes max(128, 104) =
  // 128 MiB.
  std::size_t size = RoundUpToMegabyte(std::max(info.me_mapsize * 2, used + 2 * Headroom()));
  int rc = mdb_env_set_mapsize(env_, size);
  if (rc != 0) {
    broken_ = true;
    return Error("cannot grow the map", rc);
  }
  ++stats_->map_growths;
  // A resized map may lie at another address, so the old registration no longer holds.
  if (!temporary_) RegisterMap();
  return Status::Ok();
}

// Lets each cursor user note its position before the data under it changes. The flag saves walking
// the list again for each write.
void DbFile::PinUsers() {
  for (CursorUser* user : cursor_users_) user->PinPosition();
  users_pinned_ = true;
}

// To be called before a write, with its size. It may commit, so a caller must not carry LMDB
// pointers or cursors across it.
Status DbFile::BeforeWrite(std::size_t bytes, bool appended, std::size_t entries) {
  if (read_only_) return Error("opened read-only");
  if (broken_ || txn_ == nullptr) return Error("unusable after an earlier failure");
  if (InjectedFault(StoreFaults::Kind::kWrite)) {
    return Error("cannot write the file (injected fault)");
  }
  if (!users_pinned_) PinUsers();
  ++writes_;
  const std::size_t scattered_limit =
      temporary_ ? std::min(options_->commit_scattered_writes, kTemporaryScatteredWrites)
                 : options_->commit_scattered_writes;
  const std::size_t append_limit =
      temporary_ ? std::min(options_->commit_append_bytes, kTemporaryAppendBytes)
                 : options_->commit_append_bytes;
  // The counters hold the earlier writes only, so the commit covers those and the announced write
  // goes into the new transaction.
  if (random_writes_ >= scattered_limit || append_bytes_ >= append_limit) {
    LEXI_RETURN_IF_ERROR(Commit());
  }
  if (appended) {
    // Appends read nothing, so they look at the resident size themselves, every few megabytes:
    // what other work left mapped must not wait for the first commit.
    if ((append_bytes_ + bytes) / kAppendBytesPerCheck != append_bytes_ / kAppendBytesPerCheck) {
      // Reached when this write crosses a multiple of the step. Were the step 4 MB, going from 3
      // to 5 MB would change the quotient from 0 to 1 and check, while going from 5 to 7 MB would
      // not.
      CheckMappedPages();
    }
    append_bytes_ += bytes;
  } else {
    // Scattered writes are counted by entries, not bytes, since even a small one may make LMDB
    // copy a whole page.
    random_writes_ += entries;
  }
  return Status::Ok();
}

Status DbFile::FlushPending(IndexDef* index) {
  if (index->pending == nullptr || index->pending->empty()) return Status::Ok();
  Status status = index->pending->Flush(this, index);
  // Entries that never reached the index would be missing from it once committed.
  if (!status.ok()) MarkBroken();
  return status;
}

Status DbFile::FlushPending(TableDef* table) {
  for (auto& index : table->indexes) LEXI_RETURN_IF_ERROR(FlushPending(index.get()));
  return Status::Ok();
}

Status DbFile::FlushAllPending() {
  for (auto& [name, table] : tables_) LEXI_RETURN_IF_ERROR(FlushPending(table.get()));
  return Status::Ok();
}

// The only way to keep the last transaction: the destructor aborts it. A second call finds no
// environment and returns Ok.
Status DbFile::Close() {
  Status status;
  if (env_ == nullptr) return status;
  if (txn_ != nullptr) {
    // These have nothing to commit: no changes, changes that may be incomplete, or contents that
    // nobody needs afterwards.
    if (read_only_ || broken_ || temporary_) {
      mdb_txn_abort(txn_);
    } else {
      // Pending index entries go in first, while the transaction is open and cursors may still be
      // used; then the cursors are suspended and the row numbers written, as in Commit.
      status = FlushAllPending();
      if (status.ok()) {
        for (CursorUser* user : cursor_users_) user->SuspendCursor();
        status = WriteRowNumbers();
      }
      if (!status.ok()) {
        mdb_txn_abort(txn_);
      } else if (InjectedFault(StoreFaults::Kind::kCommit)) {
        mdb_txn_abort(txn_);
        status = Error("cannot write the file (injected fault)");
      } else {
        int rc = mdb_txn_commit(txn_);
        if (rc != 0) status = Error("cannot write the file", rc);
      }
    }
    txn_ = nullptr;
  }
  // The abort itself went well, but the caller must still learn that its changes are not in the
  // file.
  if (broken_ && status.ok()) status = Error("changes lost after an earlier failure");
  // Frees the TableDef and IndexDef objects, so pointers handed out by OpenTable and AddIndex end
  // here.
  tables_.clear();
  UnregisterMapping(map_slot_);
  map_slot_ = -1;
  map_start_ = nullptr;
  mdb_env_close(env_);
  env_ = nullptr;
  return status;
}

// Throws away uncommitted changes and forgets the tables but keeps the environment and its map.
// Wake must follow before further use, and tables must then be opened again, as old TableDef
// pointers are gone.
void DbFile::Idle() {
  if (txn_ != nullptr) mdb_txn_abort(txn_);
  txn_ = nullptr;
  tables_.clear();
  broken_ = false;
  random_writes_ = 0;
  append_bytes_ = 0;
  ++writes_;
}

Status DbFile::Wake() { return Begin(); }

// Uncommitted changes are dropped here without a report. After Close both pointers are null and
// nothing is left to do.
DbFile::~DbFile() {
  if (txn_ != nullptr) mdb_txn_abort(txn_);
  UnregisterMapping(map_slot_);
  if (env_ != nullptr) mdb_env_close(env_);
}

// The result stays good when more indexes are added, since the table holds them by pointer and not
// by value. Null when the name is unknown.
const IndexDef* TableDef::FindIndex(const std::string& name) const {
  for (const auto& index : indexes) {
    if (index->name == name) return index.get();
  }
  return nullptr;
}

IndexDef* TableDef::FindIndex(const std::string& name) {
  for (const auto& index : indexes) {
    if (index->name == name) return index.get();
  }
  return nullptr;
}

namespace {

constexpr uint64_t kNotANumber = UINT64_MAX;

// Reads the decimal number `text`; kNotANumber when it is not one.
uint64_t ParseNumber(const std::string& text) {
  // 18 digits stay below 10^18 and fit in 64 bits, so the sum below cannot overflow or reach
  // kNotANumber.
  if (text.empty() || text.size() > 18) return kNotANumber;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kNotANumber;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

Status DbFile::OpenTable(const std::string& name, const Layout& layout, TableDef** def) {
  auto found = tables_.find(name);
  // A table already open is handed out again as the same object, which `tables_` owns; only the
  // layout is compared.
  if (found != tables_.end()) {
    if (LayoutText(found->second->layout) != LayoutText(layout)) {
      return Error("table " + name + " has another layout");
    }
    *def = found->second.get();
    return Status::Ok();
  }
  if (txn_ == nullptr || broken_) return Error("unusable after an earlier failure");
  // A leading "_" is kept for the catalogue, and "." parts table from index in database names: a
  // table "A.B" could clash with index B of table A.
  if (layout.columns.empty() || layout.columns.size() > 64 || name.empty() || name[0] == '_' ||
      name.find('.') != std::string::npos) {
    return Error("bad table definition for " + name);
  }
  auto table = std::make_unique<TableDef>();
  table->name = name;
  table->layout = layout;
  table->image_size = layout.ImageSize();
  int rc = 0;
  if (!temporary_) {
    std::string key = "table:" + name;
    std::string text = LayoutText(layout);
    MDB_val k = Val(key), v;
    rc = mdb_get(txn_, schema_, &k, &v);
    if (rc == MDB_NOTFOUND) {
      if (read_only_) return Error("holds no table " + name);
      MDB_val nv = Val(text);
      rc = mdb_put(txn_, schema_, &k, &nv, 0);
      if (rc != 0) return Broken("cannot create table " + name, rc);
      // Makes the next commit record the new table's first row number.
      table->numbers_written = false;
    } else if (rc != 0) {
      return Broken("cannot read the catalogue", rc);
    } else if (std::string(static_cast<char*>(v.mv_data), v.mv_size) != text) {
      return Error("table " + name + " has another layout");
    }
    std::string rows_key = "rows:" + name;
    MDB_val rk = Val(rows_key);
    rc = mdb_get(txn_, schema_, &rk, &v);
    if (rc == 0) {
      // Without this entry `rows_kept` keeps its default.
      table->rows_kept = std::string(static_cast<char*>(v.mv_data), v.mv_size) != kIndexesOnly;
    } else if (rc != MDB_NOTFOUND) {
      return Broken("cannot read the catalogue", rc);
    }
    for (const char* what : {"next:", "count:"}) {
      std::string number_key = what + name;
      MDB_val nk = Val(number_key);
      rc = mdb_get(txn_, schema_, &nk, &v);
      if (rc == MDB_NOTFOUND) {
        // A table kept in its indexes has both numbers from its first commit on.
        if (!table->rows_kept) return Error("file is damaged (table " + name + ")");
        continue;
      }
      if (rc != 0) return Broken("cannot read the catalogue", rc);
      const std::string text(static_cast<char*>(v.mv_data), v.mv_size);
      const uint64_t number = ParseNumber(text);
      // Row numbers are 32 bits wide and start at 1, so a next row of 0 is damage, while a count
      // of 0 is an empty table.
      if (number == kNotANumber || (what[0] == 'n' && (number == 0 || number > UINT32_MAX))) {
        return Error("file is damaged (table " + name + ")");
      }
      if (what[0] == 'n') {
        table->next_row = static_cast<uint32_t>(number);
      } else {
        table->row_count = number;
      }
    }
  }
  if (table->rows_kept) {
    rc = mdb_dbi_open(txn_, name.c_str(), read_only_ ? 0 : MDB_CREATE, &table->rows);
    if (rc != 0) return Broken("cannot open table " + name, rc);
    if (temporary_) {
      // The argument 0 empties the database but keeps it and its handle.
      rc = mdb_drop(txn_, table->rows, 0);
      if (rc != 0) return Broken("cannot empty table " + name, rc);
    }
    MDB_cursor* cursor;
    rc = mdb_cursor_open(txn_, table->rows, &cursor);
    if (rc != 0) return Broken("cannot read table " + name, rc);
    MDB_val last_key, last_val;
    rc = mdb_cursor_get(cursor, &last_key, &last_val, MDB_LAST);
    mdb_cursor_close(cursor);
    if (rc == 0) {
      if (last_key.mv_size != kRowNumberSize) return Error("file is damaged (table " + name + ")");
      const uint32_t last = GetRowNumber(static_cast<const char*>(last_key.mv_data));
      // The next number after this one would wrap to 0.
      if (last == UINT32_MAX) return Error("file is damaged (table " + name + ")");
      // The stored number wins when it is higher, so numbers once given out are not used again:
      // with "next" at 12 and a last row of 9, the next row is 12.
      table->next_row = std::max(table->next_row, last + 1);
    } else if (rc != MDB_NOTFOUND) {
      return Broken("cannot read table " + name, rc);
    }
  }
  if (!temporary_) LEXI_RETURN_IF_ERROR(LoadIndexes(table.get()));
  if (!table->rows_kept && table->indexes.empty()) {
    return Error("file is damaged (table " + name + " has neither rows nor indexes)");
  }
  *def = table.get();
  // Entered only when all has succeeded, so a failed open leaves no half-made table to be found by
  // the next call.
  tables_[name] = std::move(table);
  return Status::Ok();
}

Status DbFile::OpenIndexDb(const std::string& db_name, bool create, MDB_dbi* dbi) {
  unsigned flags = create ? MDB_CREATE : 0u;
  int rc = mdb_dbi_open(txn_, db_name.c_str(), flags, dbi);
  if (rc != 0) {
    // LMDB gives MDB_INCOMPATIBLE when the name stands for something other than a database of this
    // kind, which points to the file and not to the transaction.
    return rc == MDB_INCOMPATIBLE ? Error("file is damaged (index " + db_name + ")")
                                  : Broken("cannot open index " + db_name, rc);
  }
  if (temporary_) {
    rc = mdb_drop(txn_, *dbi, 0);
    if (rc != 0) return Broken("cannot empty index " + db_name, rc);
  }
  return Status::Ok();
}

Status DbFile::LoadIndexes(TableDef* table) {
  // The closing "." keeps the indexes of a table T2 out of the scan for T.
  std::string prefix = "index:" + table->name + ".";
  MDB_cursor* cursor;
  int rc = mdb_cursor_open(txn_, schema_, &cursor);
  if (rc != 0) return Broken("cannot read the catalogue", rc);
  MDB_val k = Val(prefix), v;
  // Goes to the first key not below the prefix. Keys are sorted, so the table's indexes follow one
  // another and the first key without the prefix ends the loop.
  rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
  Status status;
  while (rc == 0) {
    std::string key(static_cast<char*>(k.mv_data), k.mv_size);
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    auto index = std::make_unique<IndexDef>();
    index->name = key.substr(prefix.size());
    index->columns = ParseColumns(std::string(static_cast<char*>(v.mv_data), v.mv_size));
    if (index->columns.empty() || index->columns.size() > 3) {
      // Cutting 6 characters takes off "index:" and leaves the table and index name.
      status = Error("file is damaged (index " + key.substr(6) + ")");
      break;
    }
    for (int c : index->columns) {
      // Checked before IndexCodec uses the numbers to pick columns from the layout.
      if (c < 0 || c >= static_cast<int>(table->layout.columns.size())) {
        status = Error("file is damaged (index " + key.substr(6) + ")");
        break;
      }
    }
    if (!status.ok()) break;
    index->codec = IndexCodec(table->layout, index->columns);
    index->blocks = IndexBlocks(&index->codec);
    status = OpenIndexDb(table->name + "." + index->name, !read_only_, &index->dbi);
    if (!status.ok()) break;
    table->indexes.push_back(std::move(index));
    rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
  }
  // Reached from each way out of the loop, so the cursor is closed on errors too.
  mdb_cursor_close(cursor);
  if (status.ok() && rc != 0 && rc != MDB_NOTFOUND) return Broken("cannot read the catalogue", rc);
  return status;
}

// Records the index and opens its database, but puts no entries in for rows the table already has.
Status DbFile::AddIndex(TableDef* table, const std::string& name, const std::vector<int>& columns,
                        IndexDef** out) {
  if (read_only_) return Error("opened read-only");
  if (broken_ || txn_ == nullptr) return Error("unusable after an earlier failure");
  auto index = std::make_unique<IndexDef>();
  index->name = name;
  index->columns = columns;
  index->codec = IndexCodec(table->layout, columns);
  index->blocks = IndexBlocks(&index->codec);
  // LMDB's limit on a key. A wider index is refused here, before anything is written to the
  // catalogue.
  const auto most = static_cast<std::size_t>(mdb_env_get_maxkeysize(env_));
  if (index->blocks.order_size() > most ||
      index->blocks.order_size() + index->codec.dup_size() > kMaxBlockEntry) {
    return Error("rows of table " + table->name + " are too long for index " + name);
  }
  if (!temporary_) {
    std::string key = "index:" + table->name + "." + name;
    std::string text = ColumnsText(columns);
    MDB_val k = Val(key), v = Val(text);
    int rc = mdb_put(txn_, schema_, &k, &v, 0);
    if (rc != 0) return Broken("cannot create index " + name, rc);
  }
  LEXI_RETURN_IF_ERROR(OpenIndexDb(table->name + "." + name, true, &index->dbi));
  *out = index.get();
  // Comes last, so that a failure above leaves the table without the index; `index` is null after
  // the move.
  table->indexes.push_back(std::move(index));
  return Status::Ok();
}

// Turns a table into one kept only in its indexes. A second call changes nothing.
Status DbFile::DropRows(TableDef* table) {
  if (read_only_) return Error("opened read-only");
  if (broken_ || txn_ == nullptr) return Error("unusable after an earlier failure");
  if (!table->rows_kept) return Status::Ok();
  // Without an index the rows would be lost altogether.
  if (table->indexes.empty()) {
    return Error("table " + table->name + " has no index to keep its rows in");
  }
  if (!users_pinned_) PinUsers();
  ++writes_;
  MDB_stat stat;
  int rc;
  rc = mdb_stat(txn_, table->rows, &stat);
  if (rc != 0) return Broken("cannot read table " + table->name, rc);
  // Counted before the drop, as there is nothing to count afterwards.
  table->row_count = stat.ms_entries;
  // The argument 1 deletes the database and closes its handle, so `rows` must not be used from
  // here on.
  rc = mdb_drop(txn_, table->rows, 1);
  if (rc != 0) return Broken("cannot write table " + table->name, rc);
  table->rows_kept = false;
  // The next commit must write both numbers: OpenTable treats a table without rows that lacks
  // either one as damaged.
  table->numbers_written = false;
  if (!temporary_) {
    std::string key = "rows:" + table->name;
    MDB_val k = Val(key), v{std::strlen(kIndexesOnly), const_cast<char*>(kIndexesOnly)};
    rc = mdb_put(txn_, schema_, &k, &v, 0);
    if (rc != 0) return Broken("cannot write the catalogue", rc);
  }
  return Status::Ok();
}

// The pointer is only borrowed: a user must be removed before it is destroyed, or the next commit
// would call a dead object.
void DbFile::AddCursorUser(CursorUser* user) { cursor_users_.push_back(user); }

void DbFile::RemoveCursorUser(CursorUser* user) {
  cursor_users_.erase(std::remove(cursor_users_.begin(), cursor_users_.end(), user),
                      cursor_users_.end());
}

}  // namespace lexi

// Index bulk load (see index_builder.h).
#include "indexdb/index_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <vector>

#include "indexdb/key_codec.h"

namespace lexi {
namespace {

// The first 16 key bytes as two big-endian words decide almost every comparison without
// touching the record; the index keys of the system's tables fit in them whole.
struct SortEntry {
  uint64_t p0;
  uint64_t p1;
  uint32_t record;
};

uint64_t LoadBigEndian(const unsigned char* p, std::size_t n) {
  if (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
  uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? p[i] : 0);
  return v;
}

// Gathers index entries (key, then value) as records of fixed size.
class RecordBuffer {
 public:
  explicit RecordBuffer(const IndexDef& index)
      : codec_(index.codec), record_size_(codec_.key_size() + codec_.value_size()) {}
  std::size_t record_size() const { return record_size_; }
  std::size_t count() const { return count_; }
  void Clear() { count_ = 0; }
  void Release() {
    data_.reset();
    count_ = 0;
  }
  // REQUIRES: before the first Add; at most `records` are added between Clears.
  void Reserve(std::size_t records) {
    data_ = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(1, records) * record_size_);
  }

  void Add(uint64_t row, const char* image) {
    char* at = data_.get() + count_++ * record_size_;
    codec_.MakeKey(image, row, at);
    codec_.MakeValue(image, at + codec_.key_size());
  }
  const char* Record(std::size_t i) const { return data_.get() + i * record_size_; }

  // Visits the records in key order, calling `out(record)` for each until it fails. The records
  // are first moved in place into 65536 buckets by their first two key bytes (a counting pass,
  // then cycles of swaps: each record moves once, to the advancing head of its bucket, so the
  // writes stream instead of scattering). Each bucket is then sorted on its own while it sits in
  // cache, and its records are handed out from there, so no pass reads the buffer at random.
  template <typename Out>
  Status ForEachSorted(Out out) {
    std::size_t n = count(), k = codec_.key_size();
    if (InKeyOrder()) {  // e.g. ByDoc over rows written document by document
      for (std::size_t i = 0; i < n; ++i) LEXI_RETURN_IF_ERROR(out(Record(i)));
      return Status::Ok();
    }
    // The buckets go by the two bytes after those that every key shares (ByDoc's keys all start
    // alike: small document numbers), so that they split the entries finely.
    skip_ = SharedPrefix();
    std::vector<std::size_t> start(65537, 0);
    for (std::size_t i = 0; i < n; ++i) ++start[Bucket(Record(i)) + 1];
    for (std::size_t b = 1; b <= 65536; ++b) start[b] += start[b - 1];
    PlaceInBuckets(start);

    std::vector<SortEntry> entries, spread;
    auto less = [this, k](const SortEntry& a, const SortEntry& b) {
      if (a.p0 != b.p0) return a.p0 < b.p0;
      if (a.p1 != b.p1) return a.p1 < b.p1;
      if (k <= 16) return false;
      return std::memcmp(Record(a.record) + 16, Record(b.record) + 16, k - 16) < 0;
    };
    for (std::size_t b = 0; b < 65536; ++b) {
      std::size_t first = start[b], size = start[b + 1] - first;
      if (size == 1) LEXI_RETURN_IF_ERROR(out(Record(first)));
      if (size <= 1) continue;
      entries.resize(size);
      for (std::size_t i = 0; i < size; ++i) {
        auto p = reinterpret_cast<const unsigned char*>(Record(first + i));
        entries[i] = {LoadBigEndian(p, k), k > 8 ? LoadBigEndian(p + 8, k - 8) : 0,
                      static_cast<uint32_t>(first + i)};
      }
      const std::vector<SortEntry>& sorted = SortBucket(&entries, &spread, skip_ + 2, less);
      for (const SortEntry& e : sorted) LEXI_RETURN_IF_ERROR(out(Record(e.record)));
    }
    return Status::Ok();
  }

 private:
  // Sorts one bucket's entries, returning the vector that holds them in order. A large bucket is
  // first spread by its next key byte, number `byte` (a counting pass in cache), which takes
  // eight levels of comparisons off the sort of each part. A huge one (one key prefix for most
  // rows) is sorted as it is, so the spread's copy never costs more than kSpreadUpTo entries.
  template <typename Less>
  static const std::vector<SortEntry>& SortBucket(std::vector<SortEntry>* entries,
                                                  std::vector<SortEntry>* spread, std::size_t byte,
                                                  Less less) {
    constexpr std::size_t kSpreadFrom = 512, kSpreadUpTo = std::size_t{1} << 20;
    if (entries->size() < kSpreadFrom || entries->size() > kSpreadUpTo || byte >= 16) {
      std::sort(entries->begin(), entries->end(), less);
      return *entries;
    }
    std::size_t start[257] = {0};
    auto third = [byte](const SortEntry& e) {
      uint64_t word = byte < 8 ? e.p0 : e.p1;
      return static_cast<std::size_t>((word >> (56 - 8 * (byte % 8))) & 0xFF);
    };
    for (const SortEntry& e : *entries) ++start[third(e) + 1];
    for (std::size_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
    spread->resize(entries->size());
    std::size_t next[256];
    std::copy(start, start + 256, next);
    for (const SortEntry& e : *entries) (*spread)[next[third(e)]++] = e;
    for (std::size_t b = 0; b < 256; ++b) {
      if (start[b + 1] - start[b] > 1) {
        std::sort(spread->begin() + static_cast<std::ptrdiff_t>(start[b]),
                  spread->begin() + static_cast<std::ptrdiff_t>(start[b + 1]), less);
      }
    }
    return *spread;
  }

  bool InKeyOrder() const {
    for (std::size_t i = 1; i < count_; ++i) {
      if (std::memcmp(Record(i - 1), Record(i), codec_.key_size()) > 0) return false;
    }
    return true;
  }

  std::size_t Bucket(const char* record) const {
    auto p = reinterpret_cast<const unsigned char*>(record) + skip_;
    return (std::size_t{p[0]} << 8) | p[1];
  }

  // How many leading key bytes all the records share, at most 6 (every key has at least the
  // row number's 8 bytes, so the two bucket bytes after them exist).
  std::size_t SharedPrefix() const {
    if (count_ == 0) return 0;
    auto first = reinterpret_cast<const unsigned char*>(Record(0));
    uint64_t head = LoadBigEndian(first, 8), differ = 0;
    for (std::size_t i = 1; i < count_; ++i) {
      differ |= head ^ LoadBigEndian(reinterpret_cast<const unsigned char*>(Record(i)), 8);
    }
    std::size_t shared = differ == 0 ? 8 : static_cast<std::size_t>(__builtin_clzll(differ)) / 8;
    return std::min<std::size_t>(shared, 6);
  }

  char* MutableRecord(std::size_t i) { return data_.get() + i * record_size_; }

  // Moves every record into its bucket [start[b], start[b + 1]) in place.
  void PlaceInBuckets(const std::vector<std::size_t>& start) {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    std::vector<char> carried(record_size_), swap(record_size_);
    for (std::size_t b = 0; b < 65536; ++b) {
      while (next[b] < start[b + 1]) {
        char* home = MutableRecord(next[b]);
        std::size_t d = Bucket(home);
        if (d == b) {
          ++next[b];
          continue;
        }
        // Carry the record to its bucket's head, take the one found there, and so on until a
        // record of bucket b comes back to fill the hole.
        std::memcpy(carried.data(), home, record_size_);
        while (d != b) {
          char* slot = MutableRecord(next[d]++);
          std::memcpy(swap.data(), slot, record_size_);
          std::memcpy(slot, carried.data(), record_size_);
          std::memcpy(carried.data(), swap.data(), record_size_);
          d = Bucket(carried.data());
        }
        std::memcpy(home, carried.data(), record_size_);
        ++next[b];
      }
    }
  }

  const IndexCodec& codec_;
  std::size_t record_size_;
  std::unique_ptr<char[]> data_;
  std::size_t count_ = 0;
  std::size_t skip_ = 0;  // key bytes that every record shares (see ForEachSorted)
};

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

// One sorted run in an unlinked temporary file, read back in chunks.
class RunFile {
 public:
  explicit RunFile(std::size_t record_size) : record_size_(record_size) {}
  ~RunFile() {
    if (fd_ >= 0) close(fd_);
  }
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;

  bool Create(const std::string& dir) {
    if (dir.empty()) return false;
    std::string name = dir + (dir.back() == '/' ? "" : "/") + "lexisortXXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd_ = mkstemp(buffer.data());
    if (fd_ < 0) return false;
    unlink(buffer.data());
    return true;
  }
  // Buffered: records come one at a time, and a system call each would cost more than the sort.
  bool Write(const char* data, std::size_t size) {
    if (out_.size() + size > kChunk && !Flush()) return false;
    out_.insert(out_.end(), data, data + size);
    return true;
  }
  bool Flush() {
    bool ok = WriteAll(out_.data(), out_.size());
    out_.clear();
    return ok;
  }
  bool Rewind() { return Flush() && lseek(fd_, 0, SEEK_SET) == 0 && Refill(); }
  // The current record, or nullptr at the end.
  const char* Current() const { return pos_ < chunk_.size() ? chunk_.data() + pos_ : nullptr; }
  bool Advance() {
    pos_ += record_size_;
    return pos_ < chunk_.size() || Refill();
  }
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

  bool WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t n = write(fd_, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Refill() {
    chunk_.resize(record_size_ * std::max<std::size_t>(1, kChunk / record_size_));
    std::size_t got = 0;
    while (got < chunk_.size()) {
      ssize_t n = read(fd_, chunk_.data() + got, chunk_.size() - got);
      if (n < 0) failed_ = true;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    chunk_.resize(got - got % record_size_);
    pos_ = 0;
    return !chunk_.empty();
  }
  std::size_t record_size_;
  int fd_ = -1;
  std::vector<char> out_;    // records not yet written
  std::vector<char> chunk_;  // records read back
  std::size_t pos_ = 0;
  bool failed_ = false;
};

Status MergeRuns(std::vector<std::unique_ptr<RunFile>>& runs, std::size_t key_size,
                 std::size_t record_size, Appender* appender, DbFile* file) {
  auto greater = [&runs, key_size](std::size_t a, std::size_t b) {
    return std::memcmp(runs[a]->Current(), runs[b]->Current(), key_size) > 0;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(greater)> heap(greater);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i]->Rewind()) return file->Error("cannot read back a sort run");
    heap.push(i);
  }
  while (!heap.empty()) {
    std::size_t i = heap.top();
    heap.pop();
    LEXI_RETURN_IF_ERROR(appender->Append(runs[i]->Current(), record_size));
    if (runs[i]->Advance()) heap.push(i);
    if (runs[i]->failed()) return file->Error("cannot read back a sort run");
  }
  return Status::Ok();
}

}  // namespace

Status BuildIndex(DbFile* file, const TableDef& table, const IndexDef& index) {
  const std::size_t budget = file->options().sort_budget;
  const std::string& dir = file->options().scratch_dir;
  RecordBuffer buffer(index);
  // Sort entries number their records in 32 bits.
  std::size_t per_run = std::clamp<std::size_t>(
      budget / (buffer.record_size() + sizeof(SortEntry)), 1, UINT32_MAX);
  MDB_stat stat;
  int rc = mdb_stat(file->txn(), table.rows, &stat);
  if (rc != 0) return file->Broken("cannot read table " + table.name, rc);
  // A run holds what the budget allows, or the whole table when that is less.
  const std::size_t capacity = std::max<std::size_t>(1, std::min<std::size_t>(per_run, stat.ms_entries));
  buffer.Reserve(capacity);

  std::vector<std::unique_ptr<RunFile>> runs;
  auto spill = [&]() -> Status {
    if (dir.empty()) {
      return file->Error("index " + index.name + " needs a scratch directory to sort its keys in");
    }
    auto run = std::make_unique<RunFile>(buffer.record_size());
    if (!run->Create(dir)) {
      return file->Error("cannot create a sort file for index " + index.name + " in \"" + dir +
                         "\"");
    }
    LEXI_RETURN_IF_ERROR(buffer.ForEachSorted([&](const char* record) {
      if (!run->Write(record, buffer.record_size())) {
        return file->Error("cannot write a sort file (disk full?)");
      }
      return Status::Ok();
    }));
    if (!run->Flush()) return file->Error("cannot write a sort file (disk full?)");
    runs.push_back(std::move(run));
    ++file->stats().runs_spilled;
    buffer.Clear();
    return Status::Ok();
  };

  MDB_cursor* cursor;
  rc = mdb_cursor_open(file->txn(), table.rows, &cursor);
  if (rc != 0) return file->Broken("cannot read table " + table.name, rc);
  MDB_val key, value;
  Status status;
  std::size_t read = 0;
  for (rc = mdb_cursor_get(cursor, &key, &value, MDB_FIRST); rc == 0 && status.ok();
       rc = mdb_cursor_get(cursor, &key, &value, MDB_NEXT)) {
    if (key.mv_size != kRowNumberSize || value.mv_size != table.image_size) {
      status = file->Error("file is damaged (table " + table.name + ")");
      break;
    }
    // One pass over the rows in order: their pages are not needed again.
    if (++read % DbFile::kReadsPerCheck == 0) file->ReleaseMappedPages();
    if (buffer.count() == capacity && !(status = spill()).ok()) break;
    buffer.Add(GetRowNumber(static_cast<const char*>(key.mv_data)),
               static_cast<const char*>(value.mv_data));
  }
  mdb_cursor_close(cursor);
  LEXI_RETURN_IF_ERROR(status);
  if (rc != MDB_NOTFOUND) return file->Broken("cannot read table " + table.name, rc);

  Appender appender(file, index);
  if (runs.empty()) {
    return buffer.ForEachSorted(
        [&](const char* record) { return appender.Append(record, buffer.record_size()); });
  }
  if (buffer.count() > 0) LEXI_RETURN_IF_ERROR(spill());
  buffer.Release();  // the merge needs only the runs' read-back chunks
  return MergeRuns(runs, index.codec.key_size(), buffer.record_size(), &appender, file);
}

}  // namespace lexi

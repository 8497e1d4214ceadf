// Entries into indexes (see index_writer.h).
#include "indexdb/index_writer.h"

#include <algorithm>
#include <cstring>

#include "indexdb/db_file.h"

namespace lexi {
namespace {

// Duplicates appended in one call at most, and bytes of entries a pending chunk holds.
constexpr std::size_t kGatherMax = 4096;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

bool Above(const char* entry, const std::string& last) {
  return last.empty() || std::memcmp(entry, last.data(), last.size()) > 0;
}

}  // namespace

// Learns the index's last entry, when it is not known yet.
Status KnowLastEntry(DbFile* file, IndexDef* index) {
  if (index->last_known) return Status::Ok();
  MDB_cursor* cursor = nullptr;
  int rc = mdb_cursor_open(file->txn(), index->dbi, &cursor);
  if (rc != 0) return file->Broken("cannot read index " + index->name, rc);
  MDB_val key, dup;
  rc = mdb_cursor_get(cursor, &key, &dup, MDB_LAST);
  mdb_cursor_close(cursor);
  index->last_entry.clear();
  if (rc == 0) {
    const IndexCodec& codec = index->codec;
    if (key.mv_size != codec.prefix_size() || dup.mv_size != codec.dup_size()) {
      return file->Error("file is damaged (index " + index->name + ")");
    }
    index->last_entry.assign(static_cast<const char*>(key.mv_data), key.mv_size);
    index->last_entry.append(static_cast<const char*>(dup.mv_data), dup.mv_size);
  } else if (rc != MDB_NOTFOUND) {
    return file->Broken("cannot read index " + index->name, rc);
  }
  index->last_known = true;
  return Status::Ok();
}

// The writer's cursor, closed before each commit and opened again when next needed.
class IndexWriter::Cursor : public CursorUser {
 public:
  explicit Cursor(DbFile* file) : file_(file) { file_->AddCursorUser(this); }
  ~Cursor() override {
    SuspendCursor();
    file_->RemoveCursorUser(this);
  }
  void SuspendCursor() override {
    if (cursor_ != nullptr) mdb_cursor_close(cursor_);
    cursor_ = nullptr;
  }
  Status Get(const IndexDef& index, MDB_cursor** cursor) {
    if (cursor_ == nullptr) {
      int rc = mdb_cursor_open(file_->txn(), index.dbi, &cursor_);
      if (rc != 0) {
        cursor_ = nullptr;
        return file_->Broken("cannot write index " + index.name, rc);
      }
    }
    *cursor = cursor_;
    return Status::Ok();
  }

 private:
  DbFile* file_;
  MDB_cursor* cursor_ = nullptr;
};

IndexWriter::IndexWriter(DbFile* file, IndexDef* index)
    : file_(file), index_(index), cursor_(std::make_unique<Cursor>(file)) {}

IndexWriter::~IndexWriter() = default;

Status IndexWriter::Write(const char* entry) {
  LEXI_RETURN_IF_ERROR(KnowLastEntry(file_, index_));
  const IndexCodec& codec = index_->codec;
  const std::size_t prefix = codec.prefix_size(), dup = codec.dup_size();
  if (!Above(entry, index_->last_entry)) {
    LEXI_RETURN_IF_ERROR(AppendGathered());
    return PutOne(entry);
  }
  const bool same_key =
      gathered_count_ > 0 && std::memcmp(entry, gathered_key_.data(), prefix) == 0;
  if (!same_key || gathered_count_ == kGatherMax) {
    const bool new_key =
        index_->last_entry.empty() || std::memcmp(entry, index_->last_entry.data(), prefix) != 0;
    LEXI_RETURN_IF_ERROR(AppendGathered());
    gathered_key_.assign(entry, prefix);
    gathered_new_key_ = new_key;
  }
  if (!gathered_) gathered_.Resize(kGatherMax * dup);
  std::memcpy(gathered_.data() + gathered_count_ * dup, entry + prefix, dup);
  ++gathered_count_;
  index_->last_entry.assign(entry, codec.entry_size());
  return Status::Ok();
}

Status IndexWriter::Finish() { return AppendGathered(); }

Status IndexWriter::AppendGathered() {
  if (gathered_count_ == 0) return Status::Ok();
  const std::size_t count = gathered_count_, dup = index_->codec.dup_size();
  gathered_count_ = 0;
  LEXI_RETURN_IF_ERROR(file_->BeforeWrite(count * dup, true, count));
  MDB_cursor* cursor = nullptr;
  LEXI_RETURN_IF_ERROR(cursor_->Get(*index_, &cursor));
  MDB_val key{gathered_key_.size(), gathered_key_.data()};
  MDB_val dups[2] = {{dup, gathered_.data()}, {count, nullptr}};
  // A key after the index's last one is appended; more duplicates of the last key follow its
  // last duplicate.
  const unsigned flags = MDB_MULTIPLE | MDB_APPENDDUP | (gathered_new_key_ ? MDB_APPEND : 0u);
  gathered_new_key_ = false;
  int rc = mdb_cursor_put(cursor, &key, dups, flags);
  if (rc != 0) return file_->Broken("cannot write index " + index_->name, rc);
  if (dups[1].mv_size != count) {
    file_->MarkBroken();
    return file_->Error("cannot write index " + index_->name + ": entries left out");
  }
  return Status::Ok();
}

Status IndexWriter::PutOne(const char* entry) {
  const IndexCodec& codec = index_->codec;
  LEXI_RETURN_IF_ERROR(file_->BeforeWrite(codec.entry_size(), false));
  MDB_cursor* cursor = nullptr;
  LEXI_RETURN_IF_ERROR(cursor_->Get(*index_, &cursor));
  MDB_val key{codec.prefix_size(), const_cast<char*>(entry)};
  MDB_val dup{codec.dup_size(), const_cast<char*>(entry + codec.prefix_size())};
  int rc = mdb_cursor_put(cursor, &key, &dup, 0);
  if (rc != 0) return file_->Broken("cannot write index " + index_->name, rc);
  return Status::Ok();
}

PendingEntries::PendingEntries(std::size_t entry_size, std::size_t sort_budget,
                               const std::string& scratch_dir, bool build)
    : entry_size_(entry_size),
      sort_budget_(sort_budget),
      scratch_dir_(scratch_dir),
      build_(build) {}

PendingEntries::~PendingEntries() = default;

Status PendingEntries::Add(DbFile* file, IndexDef* index, const char* entry) {
  const std::size_t capacity = std::max<std::size_t>(1, kChunkBytes / entry_size_);
  if (!chunk_) chunk_.Resize(capacity * entry_size_);
  char* slot = chunk_.data() + chunk_count_ * entry_size_;
  if (chunk_count_ > 0 && chunk_in_order_ &&
      std::memcmp(slot - entry_size_, entry, entry_size_) > 0) {
    chunk_in_order_ = false;
  }
  std::memcpy(slot, entry, entry_size_);
  ++chunk_count_;
  ++count_;
  if (chunk_count_ == capacity) return TakeChunk(file, index);
  return Status::Ok();
}

Status PendingEntries::TakeChunk(DbFile* file, IndexDef* index) {
  if (chunk_count_ == 0) return Status::Ok();
  LEXI_RETURN_IF_ERROR(KnowLastEntry(file, index));
  if (!build_ && chunk_in_order_ && sorter_ == nullptr && Above(chunk_.data(), index->last_entry)) {
    // Rows inserted in the index's own order: straight in.
    IndexWriter writer(file, index);
    for (std::size_t i = 0; i < chunk_count_; ++i) {
      LEXI_RETURN_IF_ERROR(writer.Write(chunk_.data() + i * entry_size_));
    }
    chunk_count_ = 0;
    chunk_in_order_ = true;
    count_ = 0;  // nothing else was held: the sort is empty
    return writer.Finish();
  }
  return MoveChunkToSort(file, index);
}

Status PendingEntries::MergeSorted(DbFile* file, IndexDef* index) {
  if (sorter_ == nullptr) return Status::Ok();
  IndexWriter writer(file, index);
  Status written;  // a failure of the file, returned as it is
  Status status = sorter_->Merge([&](const char* record, std::size_t, bool* stop) {
    written = writer.Write(record);
    *stop = !written.ok();
    return Status();
  });
  file->stats().runs_spilled += sorter_->stats().runs_spilled;
  sorter_.reset();
  sorted_ = 0;
  if (written.ok()) written = writer.Finish();
  if (!written.ok()) return written;
  if (!status.ok())
    return file->Error("index " + index->name + " not written: " + status.message());
  return Status::Ok();
}

Status PendingEntries::MoveChunkToSort(DbFile* file, IndexDef* index) {
  const std::size_t per_entry = entry_size_ + RecordSorter::kSortBytesPerRecord;
  if (!build_ && scratch_dir_.empty() && (sorted_ + chunk_count_) * per_entry > sort_budget_) {
    // Nowhere to keep sorted runs beyond the budget: what waits goes into the index now.
    LEXI_RETURN_IF_ERROR(MergeSorted(file, index));
  }
  if (sorter_ == nullptr) {
    RecordSorter::Options options;
    options.record_size = entry_size_;
    options.key_size = entry_size_;
    options.run_records =
        std::max<std::size_t>(1, sort_budget_ / (entry_size_ + RecordSorter::kSortBytesPerRecord));
    options.memory_budget = 0;  // one run in memory: closed runs wait in the scratch directory
    options.scratch_dir = scratch_dir_;
    sorter_ = std::make_unique<RecordSorter>(options);
  }
  for (std::size_t i = 0; i < chunk_count_; ++i) {
    const char* entry = chunk_.data() + i * entry_size_;
    LEXI_RETURN_IF_ERROR(
        sorter_->Add([&](char* record) { std::memcpy(record, entry, entry_size_); }));
  }
  sorted_ += chunk_count_;
  chunk_count_ = 0;
  chunk_in_order_ = true;
  return Status::Ok();
}

Status PendingEntries::Flush(DbFile* file, IndexDef* index) {
  count_ = 0;
  Status status = TakeChunk(file, index);
  if (status.ok()) status = MergeSorted(file, index);
  sorter_.reset();
  sorted_ = 0;
  chunk_count_ = 0;
  chunk_in_order_ = true;
  return status;
}

}  // namespace lexi

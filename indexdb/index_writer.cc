// Entries into indexes (see index_writer.h).
#include "indexdb/index_writer.h"

#include <algorithm>
#include <cstring>

#include "indexdb/db_file.h"

namespace lexi {
namespace {

// Bytes of entries a pending chunk holds, and of a sorted run of them.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kSortedRunBytes = std::size_t{16} << 20;

// An empty `last` stands for an index without entries, so whatever comes is above it. An entry
// equal to the last one is not above it and takes the entry-by-entry path.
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
  BlockPosition last;
  rc = index->blocks.Move(cursor, MDB_LAST, &last);
  // Cleared before the result is looked at: when the index is empty (MDB_NOTFOUND), last_entry
  // stays empty and is still marked known, and Above then accepts any entry.
  index->last_entry.clear();
  if (rc == 0) {
    index->last_entry.resize(index->codec.entry_size());
    index->blocks.EntryAt(last, index->last_entry.data());
  }
  mdb_cursor_close(cursor);
  if (rc == MDB_CORRUPTED) return file->Error("file is damaged (index " + index->name + ")");
  if (rc != 0 && rc != MDB_NOTFOUND) return file->Broken("cannot read index " + index->name, rc);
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

// Gathers an entry above the index's last one into the current block and puts any other at once.
// last_entry moves on as entries are gathered, so until Finish it can name an entry that is not in
// the index yet.
Status IndexWriter::Write(const char* entry) {
  LEXI_RETURN_IF_ERROR(KnowLastEntry(file_, index_));
  const IndexCodec& codec = index_->codec;
  const std::size_t prefix = codec.prefix_size(), dup = codec.dup_size();
  if (!Above(entry, index_->last_entry)) {
    // The gathered block goes in first: `entry` may belong among those entries, and Insert works
    // on what the index already holds.
    LEXI_RETURN_IF_ERROR(AppendGathered());
    return PutOne(entry);
  }
  // A block takes entries of one prefix, up to its capacity. The count is tested first because
  // gathered_key_ means nothing while no entry is gathered.
  const bool same_block = gathered_count_ > 0 && gathered_count_ < index_->blocks.capacity() &&
                          std::memcmp(entry, gathered_key_.data(), prefix) == 0;
  if (!same_block) {
    LEXI_RETURN_IF_ERROR(AppendGathered());
    LEXI_RETURN_IF_ERROR(StartBlock(entry));
  }
  gathered_.append(entry + prefix, dup);
  ++gathered_count_;
  index_->last_entry.assign(entry, codec.entry_size());
  return Status::Ok();
}

// Sends the first entry through Write, which learns the last entry and settles the block to begin
// with, then gathers the others without comparing them with last_entry. With a capacity of 3 and
// five entries of one new prefix, the fourth finds the block full: three are appended and two stay
// gathered for Finish.
Status IndexWriter::WriteAscending(const char* entries, std::size_t count) {
  if (count == 0) return Status::Ok();
  LEXI_RETURN_IF_ERROR(Write(entries));
  const IndexCodec& codec = index_->codec;
  const std::size_t size = codec.entry_size(), prefix = codec.prefix_size(), dup = codec.dup_size();
  const std::size_t capacity = index_->blocks.capacity();
  for (std::size_t i = 1; i < count; ++i) {
    const char* entry = entries + i * size;
    if (gathered_count_ == capacity || std::memcmp(entry, gathered_key_.data(), prefix) != 0) {
      LEXI_RETURN_IF_ERROR(AppendGathered());
      LEXI_RETURN_IF_ERROR(StartBlock(entry));
    }
    gathered_.append(entry + prefix, dup);
    ++gathered_count_;
  }
  // Set once for the whole batch. StartBlock may see the older value during the loop, which does
  // no harm: topped_up_ is set by then, so the two are not compared.
  index_->last_entry.assign(entries + (count - 1) * size, size);
  return Status::Ok();
}

// Begins an empty block, or one holding the entries of the index's last block when `entry` can
// join them. The caller adds `entry` itself, and must have written out the former block, which is
// cleared here.
Status IndexWriter::StartBlock(const char* entry) {
  const std::size_t prefix = index_->codec.prefix_size();
  gathered_.clear();
  gathered_.reserve(index_->blocks.capacity() * index_->codec.dup_size());
  gathered_count_ = 0;
  gathered_replaces_ = false;
  // Tried once per writer, at its first block, while last_entry does not yet count entries this
  // writer gathered. A differing prefix rules out joining without a read.
  if (!topped_up_ && !index_->last_entry.empty() &&
      std::memcmp(entry, index_->last_entry.data(), prefix) == 0) {
    // The index's last block goes on, when it has room: appends after an earlier flush leave
    // no half-empty block behind.
    topped_up_ = true;
    MDB_cursor* cursor = nullptr;
    LEXI_RETURN_IF_ERROR(cursor_->Get(*index_, &cursor));
    BlockPosition last;
    int rc = index_->blocks.Move(cursor, MDB_LAST, &last);
    if (rc == MDB_CORRUPTED) return file_->Error("file is damaged (index " + index_->name + ")");
    if (rc != 0 && rc != MDB_NOTFOUND)
      return file_->Broken("cannot read index " + index_->name, rc);
    if (rc == 0 && last.count < index_->blocks.capacity() &&
        std::memcmp(last.key.mv_data, entry, prefix) == 0) {
      // The stored key is copied, not rebuilt from `entry`, so that the put finds the same block
      // and replaces it. With room for 100 entries and 60 stored, 40 more can join before the
      // block is full.
      gathered_key_.assign(static_cast<const char*>(last.key.mv_data), last.key.mv_size);
      gathered_.assign(static_cast<const char*>(last.value.mv_data), last.value.mv_size);
      gathered_count_ = last.count;
      gathered_replaces_ = true;
      return Status::Ok();
    }
  }
  topped_up_ = true;
  gathered_key_.assign(entry, index_->blocks.order_size());
  return Status::Ok();
}

Status IndexWriter::Finish() { return AppendGathered(); }

Status IndexWriter::AppendGathered() {
  if (gathered_count_ == 0) return Status::Ok();
  const std::size_t count = gathered_count_;
  // Zeroed before the steps that can fail, so that a block whose write failed is not put a second
  // time by a later call.
  gathered_count_ = 0;
  // Comes before the cursor is asked for: a commit closes the cursor, and Get then opens a new one
  // for the write below.
  LEXI_RETURN_IF_ERROR(file_->BeforeWrite(gathered_.size(), true, count));
  MDB_cursor* cursor = nullptr;
  LEXI_RETURN_IF_ERROR(cursor_->Get(*index_, &cursor));
  MDB_val key{gathered_key_.size(), gathered_key_.data()};
  MDB_val value{gathered_.size(), gathered_.data()};
  // A block after the index's last one is appended; the last one topped up is replaced.
  int rc = mdb_cursor_put(cursor, &key, &value, gathered_replaces_ ? 0u : MDB_APPEND);
  gathered_replaces_ = false;
  if (rc != 0) return file_->Broken("cannot write index " + index_->name, rc);
  return Status::Ok();
}

Status IndexWriter::PutOne(const char* entry) {
  LEXI_RETURN_IF_ERROR(file_->BeforeWrite(index_->codec.entry_size(), false));
  MDB_cursor* cursor = nullptr;
  LEXI_RETURN_IF_ERROR(cursor_->Get(*index_, &cursor));
  int rc = index_->blocks.Insert(cursor, entry);
  if (rc == MDB_CORRUPTED) {
    file_->MarkBroken();
    return file_->Error("file is damaged (index " + index_->name + ")");
  }
  if (rc != 0) return file_->Broken("cannot write index " + index_->name, rc);
  return Status::Ok();
}

// With 16-byte entries a chunk holds at most 65,536 of them (1 MiB / 16), fewer when the sort
// budget is the tighter limit, and at least one. entry_size must not be zero, as it divides.
PendingEntries::PendingEntries(std::size_t entry_size, std::size_t sort_budget,
                               const std::string& scratch_dir, bool build)
    : entry_size_(entry_size),
      sort_budget_(sort_budget),
      scratch_dir_(scratch_dir),
      build_(build),
      // A chunk is sorted where it is at a flush: it stays within the sort budget.
      capacity_(std::max<std::size_t>(
          1, std::min(kChunkBytes / entry_size,
                      sort_budget / (entry_size + RecordSorter::kSortBytesPerRecord)))) {}

PendingEntries::~PendingEntries() = default;

char* PendingEntries::Slot() {
  if (!chunk_) chunk_.Resize(capacity_ * entry_size_);
  return chunk_.data() + chunk_count_ * entry_size_;
}

Status PendingEntries::Added(DbFile* file, IndexDef* index) {
  const char* slot = chunk_.data() + chunk_count_ * entry_size_;
  // Comparing with the entry before is enough while the chunk is in order, and equal entries keep
  // it so. After 3, 5, 5, 4 the flag is off, and it stays off until the chunk is emptied.
  if (chunk_count_ > 0 && chunk_in_order_ &&
      std::memcmp(slot - entry_size_, slot, entry_size_) > 0) {
    chunk_in_order_ = false;
  }
  ++chunk_count_;
  ++count_;
  if (chunk_count_ == capacity_) return TakeChunk(file, index);
  return Status::Ok();
}

Status PendingEntries::Add(DbFile* file, IndexDef* index, const char* entry) {
  std::memcpy(Slot(), entry, entry_size_);
  return Added(file, index);
}

Status PendingEntries::TakeChunk(DbFile* file, IndexDef* index) {
  if (chunk_count_ == 0) return Status::Ok();
  LEXI_RETURN_IF_ERROR(KnowLastEntry(file, index));
  // Entries already waiting in the sorter rule out the short way: a chunk written past them could
  // raise last_entry above them, and the merge would then put them one by one. As the chunk is
  // ascending, its first entry answers for the rest.
  if (!build_ && chunk_in_order_ && sorter_ == nullptr && Above(chunk_.data(), index->last_entry)) {
    // Rows inserted in the index's own order: straight in.
    IndexWriter writer(file, index);
    LEXI_RETURN_IF_ERROR(writer.WriteAscending(chunk_.data(), chunk_count_));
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
  // The merge's entries come in ascending order, a batch at a time: a batch above the index's
  // last entry goes in without an entry-by-entry look.
  constexpr std::size_t kBatch = 4096;
  std::vector<char> batch(kBatch * entry_size_);
  std::size_t batched = 0;
  auto write_batch = [&]() -> Status {
    if (batched == 0) return Status::Ok();
    LEXI_RETURN_IF_ERROR(KnowLastEntry(file, index));
    const std::size_t n = batched;
    batched = 0;
    if (Above(batch.data(), index->last_entry)) return writer.WriteAscending(batch.data(), n);
    // Write decides for each entry: with a last entry of 50, a batch of 40, 45, 60 has two put
    // singly and the third gathered.
    for (std::size_t i = 0; i < n; ++i) {
      LEXI_RETURN_IF_ERROR(writer.Write(batch.data() + i * entry_size_));
    }
    return Status::Ok();
  };
  Status written;  // a failure of the file, returned as it is
  Status status = sorter_->Merge([&](const char* record, std::size_t, bool* stop) {
    std::memcpy(batch.data() + batched * entry_size_, record, entry_size_);
    if (++batched == kBatch) {
      written = write_batch();
      *stop = !written.ok();
    }
    return Status();
  });
  // The batch holds copies, so the sorter and its runs can go before the last part is written; its
  // statistics are read first.
  file->stats().runs_spilled += sorter_->stats().runs_spilled;
  sorter_.reset();
  sorted_ = 0;
  // What is left short of a full batch: of 10,000 entries, 1,808 remain after two batches of
  // 4,096.
  if (written.ok() && status.ok()) written = write_batch();
  // Done even when the sorter failed, since last_entry already counts the gathered entries.
  if (written.ok()) written = writer.Finish();
  if (!written.ok()) return written;
  if (!status.ok()) {
    return file->Error("index " + index->name + " not written: " + status.message());
  }
  return Status::Ok();
}

Status PendingEntries::MoveChunkToSort(DbFile* file, IndexDef* index) {
  const std::size_t per_entry = entry_size_ + RecordSorter::kSortBytesPerRecord;
  // Inserts go on meanwhile: runs a worker sorts beside them, kept in memory up to a quarter
  // of the budget, the others in the scratch directory.
  const std::size_t kept_budget = sort_budget_ / 4;
  // With a 64 MiB budget the kept quarter is 16 MiB: sixteen chunks of 1 MiB just fit, and the
  // seventeenth has the sixteen merged first. It is not part of that merge but goes into a new
  // sorter below.
  if (!build_ && scratch_dir_.empty() && (sorted_ + chunk_count_) * entry_size_ > kept_budget) {
    // Nowhere to keep sorted runs beyond that: what waits goes into the index now.
    LEXI_RETURN_IF_ERROR(MergeSorted(file, index));
  }
  if (sorter_ == nullptr) {
    RecordSorter::Options options;
    options.record_size = entry_size_;
    options.key_size = entry_size_;
    options.scratch_dir = scratch_dir_;
    if (build_) {
      // An index build reads the rows meanwhile: one run of the whole budget at a time, closed
      // runs in the scratch directory.
      options.run_records = std::max<std::size_t>(1, sort_budget_ / per_entry);
      options.memory_budget = 0;
    } else {
      options.run_records =
          std::max<std::size_t>(1, std::min(sort_budget_, kSortedRunBytes) / per_entry);
      options.memory_budget = kept_budget;
      options.background = true;
    }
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
  Status status;
  if (sorter_ == nullptr) {
    status = WriteChunkSorted(file, index);
  } else {
    status = MoveChunkToSort(file, index);
    if (status.ok()) status = MergeSorted(file, index);
  }
  // Needed after a failure, which may have left a sorter or a chunk behind; entries not written by
  // then are dropped.
  sorter_.reset();
  sorted_ = 0;
  chunk_count_ = 0;
  chunk_in_order_ = true;
  return status;
}

Status PendingEntries::WriteChunkSorted(DbFile* file, IndexDef* index) {
  // What waits is the chunk alone: sorted where it is.
  if (!chunk_in_order_) SortRecordsInPlace(chunk_.data(), chunk_count_, entry_size_, entry_size_);
  LEXI_RETURN_IF_ERROR(KnowLastEntry(file, index));
  IndexWriter writer(file, index);
  if (chunk_count_ > 0 && Above(chunk_.data(), index->last_entry)) {
    LEXI_RETURN_IF_ERROR(writer.WriteAscending(chunk_.data(), chunk_count_));
  } else {
    for (std::size_t i = 0; i < chunk_count_; ++i) {
      LEXI_RETURN_IF_ERROR(writer.Write(chunk_.data() + i * entry_size_));
    }
  }
  return writer.Finish();
}

}  // namespace lexi

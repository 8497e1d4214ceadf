// Sorted runs of a new database's word rows (see word_runs.h). A row is sorted as a record of 24
// bytes: Word (10), DocNum and SplitItem in key form (4, 2), its number in the order the rows
// were added (6, big-endian) and WordCt (2, host order). The first 22 are the sort key: rows with
// equal ByWord keys keep the order they were added in, in a run and across runs.
#include "indexer/word_runs.h"

#include <cstring>

#include "indexdb/coding.h"

namespace lexi {
namespace {

constexpr std::size_t kWordAt = 0, kDocAt = 10, kSplitAt = 14, kNumberAt = 16, kCountAt = 22;
constexpr std::size_t kRecordSize = 24, kKeySize = 22;
constexpr char kSentinel[10] = {'\xFF', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

bool IsSentinel(const char* word) { return std::memcmp(word, kSentinel, sizeof kSentinel) == 0; }

RecordSorter::Options SorterOptions(const WordRunsOptions& options) {
  RecordSorter::Options sort;
  sort.record_size = kRecordSize;
  sort.key_size = kKeySize;
  sort.run_records = options.batch_rows;
  sort.memory_budget = options.memory_budget;
  sort.scratch_dir = options.scratch_dir;
  sort.background = true;
  return sort;
}

void Decode(const char* record, WordRecRow* row) {
  std::memcpy(row->Word.bytes.data(), record + kWordAt, 10);
  row->DocNum = GetKeyInt32(record + kDocAt);
  row->SplitItem = GetKeyInt16(record + kSplitAt);
  std::memcpy(&row->WordCt, record + kCountAt, 2);
}

}  // namespace

WordRuns::WordRuns(const WordRunsOptions& options) : sorter_(SorterOptions(options)) {}

WordRuns::~WordRuns() = default;

Status WordRuns::Add(const WordRecRow& row) {
  LEXI_RETURN_IF_ERROR(sorter_.Add([&](char* record) {
    std::memcpy(record + kWordAt, row.Word.bytes.data(), 10);
    PutKeyInt32(row.DocNum, record + kDocAt);
    PutKeyInt16(row.SplitItem, record + kSplitAt);
    StoreBigEndian16(static_cast<uint16_t>(added_ >> 32), record + kNumberAt);
    StoreBigEndian32(static_cast<uint32_t>(added_), record + kNumberAt + 2);
    std::memcpy(record + kCountAt, &row.WordCt, 2);
  }));
  ++added_;
  ++live_rows_;
  if (!IsSentinel(row.Word.bytes.data())) {
    if (row.DocNum != counted_doc_ || counted_ == nullptr) {
      counted_ = &doc_rows_[row.DocNum];
      counted_doc_ = row.DocNum;
    }
    ++*counted_;
  }
  return Status::Ok();
}

int64_t WordRuns::DeleteDoc(int32_t doc_num) {
  auto it = doc_rows_.find(doc_num);
  if (it == doc_rows_.end() || it->second == 0) return 0;
  const int64_t removed = it->second;
  it->second = 0;
  char doc[4];
  PutKeyInt32(doc_num, doc);
  sorter_.DropFromOpenRun([&doc](const char* record) {
    return std::memcmp(record + kDocAt, doc, 4) == 0 && !IsSentinel(record + kWordAt);
  });
  deleted_before_[doc_num] = sorter_.closed_runs();
  live_rows_ -= removed;
  return removed;
}

Status WordRuns::Merge(const std::function<Status(const WordRecRow&, bool* stop)>& visit) {
  WordRecRow row;
  return sorter_.Merge([&](const char* record, std::size_t run, bool* stop) {
    if (!deleted_before_.empty() && !IsSentinel(record + kWordAt)) {
      auto it = deleted_before_.find(GetKeyInt32(record + kDocAt));
      if (it != deleted_before_.end() && run < it->second) return Status::Ok();
    }
    Decode(record, &row);
    return visit(row, stop);
  });
}

}  // namespace lexi

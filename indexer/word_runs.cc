// Sorted runs of a new database's word rows (see word_runs.h). One batch at a time is sorted
// on a worker thread while the main thread fills the next; the merge is a heap over the runs.
#include "indexer/word_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <utility>

#include "indexdb/coding.h"

namespace lexi {
namespace {

std::atomic<bool> g_enabled{true};
std::atomic<std::size_t> g_budget{0};
std::atomic<std::size_t> g_batch{0};

constexpr uint64_t kSentinelHi = 0xFF20202020202020ull;  // code 255 and seven blanks
constexpr uint64_t kSentinelLoTop = 0x2020;              // the last two blanks
constexpr std::size_t kReadRows = 1u << 16;             // rows read at a time from a spilled run

WordRuns::Row Encode(const WordRecRow& row) {
  const char* w = row.Word.bytes.data();
  WordRuns::Row r;
  r.hi = LoadBigEndian64(w);
  r.lo = (uint64_t{LoadBigEndian16(w + 8)} << 48) | (uint64_t{Int32KeyBits(row.DocNum)} << 16) |
         Int16KeyBits(row.SplitItem);
  r.seq = 0;
  r.count = row.WordCt;
  return r;
}

void Decode(const WordRuns::Row& r, WordRecRow* row) {
  char* w = row->Word.bytes.data();
  StoreBigEndian64(r.hi, w);
  StoreBigEndian16(static_cast<uint16_t>(r.lo >> 48), w + 8);
  row->DocNum = Int32FromKeyBits(static_cast<uint32_t>(r.lo >> 16));
  row->SplitItem = Int16FromKeyBits(static_cast<uint16_t>(r.lo));
  row->WordCt = r.count;
}

int32_t DocOf(const WordRuns::Row& r) { return Int32FromKeyBits(static_cast<uint32_t>(r.lo >> 16)); }

bool IsSentinel(const WordRuns::Row& r) { return r.hi == kSentinelHi && (r.lo >> 48) == kSentinelLoTop; }

// A function object rather than a function pointer, so that the sort inlines the comparison.
struct Before {
  bool operator()(const WordRuns::Row& a, const WordRuns::Row& b) const {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    return a.seq < b.seq;
  }
};

}  // namespace

void SetWordRunsEnabled(bool enabled) { g_enabled = enabled; }
bool WordRunsEnabled() { return g_enabled; }
void SetWordRunsLimits(std::size_t memory_budget, std::size_t batch_rows) {
  g_budget = memory_budget;
  g_batch = batch_rows;
}
std::size_t WordRunsBudget() { return g_budget != 0 ? g_budget.load() : WordRuns::kDefaultBudget; }
std::size_t WordRunsBatch() { return g_batch != 0 ? g_batch.load() : WordRuns::kDefaultBatch; }

// A sorted run: its rows in memory, or in an unlinked file (fd >= 0) of `size` rows.
struct WordRuns::Run {
  std::vector<Row> rows;
  int fd = -1;
  std::size_t size = 0;
  ~Run() {
    if (fd >= 0) close(fd);
  }
};

WordRuns::WordRuns(std::string temp_dir, std::size_t memory_budget, std::size_t batch_rows)
    : temp_dir_(std::move(temp_dir)),
      memory_budget_(memory_budget),
      batch_rows_(batch_rows > 0 ? batch_rows : 1) {
  batch_.reserve(batch_rows_);
}

WordRuns::~WordRuns() {
  if (sorting_.valid()) sorting_.wait();
}

Status WordRuns::Add(const WordRecRow& row) {
  batch_.push_back(Encode(row));
  ++live_rows_;
  if (!IsSentinel(batch_.back())) {
    if (row.DocNum != counted_doc_ || counted_ == nullptr) {
      counted_ = &doc_rows_[row.DocNum];
      counted_doc_ = row.DocNum;
    }
    ++*counted_;
  }
  if (batch_.size() >= batch_rows_) return CloseBatch();
  return Status::Ok();
}

int64_t WordRuns::DeleteDoc(int32_t doc_num) {
  auto it = doc_rows_.find(doc_num);
  if (it == doc_rows_.end() || it->second == 0) return 0;
  const int64_t removed = it->second;
  it->second = 0;
  batch_.erase(std::remove_if(batch_.begin(), batch_.end(),
                              [doc_num](const Row& r) { return DocOf(r) == doc_num && !IsSentinel(r); }),
               batch_.end());
  deleted_before_[doc_num] = runs_.size();
  live_rows_ -= removed;
  return removed;
}

Status WordRuns::WaitSorting() {
  if (!sorting_.valid()) return Status::Ok();
  return sorting_.get();
}

Status WordRuns::CloseBatch() {
  if (batch_.empty()) return Status::Ok();
  LEXI_RETURN_IF_ERROR(WaitSorting());
  const std::size_t index = runs_.size();
  runs_.push_back(std::make_unique<Run>());
  std::vector<Row> batch = std::move(batch_);
  batch_ = std::vector<Row>();
  batch_.reserve(batch_rows_);
  sorting_ = std::async(std::launch::async, [this, index, b = std::move(batch)]() mutable {
    return SortAndKeep(std::move(b), index);
  });
  return Status::Ok();
}

// Runs on the sorting thread; touches only runs_[index] and memory_used_, which the main thread
// reads only after waiting for it.
Status WordRuns::SortAndKeep(std::vector<Row> batch, std::size_t index) {
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i].seq = static_cast<uint32_t>(i);
  std::sort(batch.begin(), batch.end(), Before{});
  Run& run = *runs_[index];
  run.size = batch.size();
  const std::size_t bytes = batch.size() * sizeof(Row);
  if (memory_used_ + bytes <= memory_budget_) {
    memory_used_ += bytes;
    run.rows = std::move(batch);
    return Status::Ok();
  }
  std::string name = temp_dir_;
  if (name.empty()) name = ".";
  if (name.back() != '/') name += '/';
  name += "wordrunXXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return Status::Error("Cannot create a sort file in " + temp_dir_);
  unlink(name.c_str());
  run.fd = fd;
  const char* p = reinterpret_cast<const char*>(batch.data());
  std::size_t left = bytes;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::Error("Cannot write a sort file in " + temp_dir_);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

Status WordRuns::Merge(const std::function<Status(const WordRecRow&, bool* stop)>& visit) {
  LEXI_RETURN_IF_ERROR(CloseBatch());
  LEXI_RETURN_IF_ERROR(WaitSorting());

  // A cursor over one run: the rows at hand (all of an in-memory run, a window of a spilled one).
  struct Cursor {
    Run* run;
    std::vector<Row> window;
    const Row* at = nullptr;
    const Row* end = nullptr;
    std::size_t next = 0;  // rows of the run fetched so far
  };
  std::vector<Cursor> cursors(runs_.size());
  auto fill = [](Cursor& c) -> Status {
    if (c.run->fd < 0) {
      if (c.next == 0) {
        c.at = c.run->rows.data();
        c.end = c.at + c.run->rows.size();
        c.next = c.run->rows.size();
      } else {
        c.at = c.end;
      }
      return Status::Ok();
    }
    const std::size_t n = std::min(kReadRows, c.run->size - c.next);
    c.window.resize(n);
    std::size_t got = 0;
    char* p = reinterpret_cast<char*>(c.window.data());
    while (got < n * sizeof(Row)) {
      ssize_t r = pread(c.run->fd, p + got, n * sizeof(Row) - got,
                        static_cast<off_t>(c.next * sizeof(Row) + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return Status::Error("Cannot read a sort file");
      got += static_cast<std::size_t>(r);
    }
    c.next += n;
    c.at = c.window.data();
    c.end = c.at + n;
    return Status::Ok();
  };
  // Heap of run indexes, the run with the smallest current row on top; equal rows by run.
  auto later = [&cursors](std::size_t a, std::size_t b) {
    const Row& x = *cursors[a].at;
    const Row& y = *cursors[b].at;
    if (x.hi != y.hi) return x.hi > y.hi;
    if (x.lo != y.lo) return x.lo > y.lo;
    return a > b;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    cursors[i].run = runs_[i].get();
    LEXI_RETURN_IF_ERROR(fill(cursors[i]));
    if (cursors[i].at != cursors[i].end) heap.push(i);
  }
  WordRecRow row;
  bool stop = false;
  while (!heap.empty() && !stop) {
    const std::size_t i = heap.top();
    heap.pop();
    Cursor& c = cursors[i];
    const Row& r = *c.at;
    bool gone = false;
    if (!deleted_before_.empty() && !IsSentinel(r)) {
      auto it = deleted_before_.find(DocOf(r));
      gone = it != deleted_before_.end() && i < it->second;
    }
    if (!gone) {
      Decode(r, &row);
      LEXI_RETURN_IF_ERROR(visit(row, &stop));
    }
    if (++c.at == c.end && c.next < c.run->size) LEXI_RETURN_IF_ERROR(fill(c));
    if (c.at != c.end) heap.push(i);
  }
  return Status::Ok();
}

}  // namespace lexi

// External merge sort of fixed-size records (see record_sorter.h).
#include "indexdb/record_sorter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "indexdb/coding.h"
#include "indexdb/mapped_array.h"

namespace lexi {
namespace {

constexpr std::size_t kWindowBytes = std::size_t{1} << 20;  // read from a spilled run at a time
constexpr std::size_t kMinWindowBytes = std::size_t{64} << 10;

// The first 16 key bytes as two big-endian words decide almost every comparison without
// touching the record.
struct SortEntry {
  uint64_t p0;
  uint64_t p1;
  uint32_t record;
};
static_assert(sizeof(SortEntry) <= RecordSorter::kSortBytesPerRecord);

// The first `n` bytes at `p` (all 8 when n >= 8) as a big-endian word, padded with zero bytes.
uint64_t KeyWord(const char* p, std::size_t n) {
  if (n >= 8) return LoadBigEndian64(p);
  uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    v = (v << 8) | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
  }
  return v;
}

// Sorts the `count` records at `data`, in place or handing them out in order (record_sorter.h).
class RunSort {
 public:
  // All of its memory is mapped for it (mapped_array.h): on a worker thread it allocates nothing
  // from the allocator, whose arenas would keep what it let go.
  // Runs of `buckets_from` records or more are first spread into buckets by two key bytes.
  RunSort(char* data, std::size_t count, std::size_t record_size, std::size_t key_size,
          std::size_t buckets_from = kBucketsFrom)
      : data_(data),
        count_(count),
        record_size_(record_size),
        key_size_(key_size),
        buckets_from_(buckets_from),
        held_(3 * record_size) {}

  // Puts the records in key order in place.
  void SortInPlace() {
    (void)Walk(
        [this](std::size_t first, std::size_t size, SortEntry* sorted) {
          if (sorted != nullptr) PlaceInOrder(sorted, size, first);
          return Status();
        },
        nullptr);
  }

  // Calls `part(first, count, order)` for the records in key order, part by part, leaving them
  // where they are: records first, first + 1, ... when `order` is null, else order[0],
  // order[1], ... (count of them). Stops at a failure of `part` or at `*stop`.
  template <typename Part>
  Status ForEachPart(Part part, const bool* stop) {
    return Walk(
        [&](std::size_t first, std::size_t size, SortEntry* sorted) {
          if (sorted == nullptr) return part(first, size, nullptr);
          order_.Resize(size);
          for (std::size_t i = 0; i < size; ++i) order_[i] = sorted[i].record;
          return part(first, size, order_.data());
        },
        stop);
  }

 private:
  // Sorts range by range in key order, calling `range(first, size, sorted)` for each: the
  // records [first, first + size) in key order as they stand when `sorted` is null, else in the
  // order of `sorted` (entry i names the record that belongs at first + i). Stops at a failure
  // of `range` or at `*stop` (when `stop` is given).
  template <typename Range>
  Status Walk(Range range, const bool* stop) {
    if (InKeyOrder()) return range(0, count_, nullptr);
    if (count_ < buckets_from_) {  // a small run: one sort, without the buckets' counts
      return range(0, count_, SortRange(0, count_, 16));
    }
    skip_ = SharedPrefix();
    MappedArray<std::size_t> start(65537);  // zero-filled
    for (std::size_t i = 0; i < count_; ++i) ++start[Bucket(Record(i)) + 1];
    for (std::size_t b = 1; b <= 65536; ++b) start[b] += start[b - 1];
    PlaceInBuckets(start);
    for (std::size_t b = 0; b < 65536 && (stop == nullptr || !*stop); ++b) {
      const std::size_t first = start[b], size = start[b + 1] - first;
      if (size == 1) LEXI_RETURN_IF_ERROR(range(first, size, nullptr));
      if (size > 1) LEXI_RETURN_IF_ERROR(range(first, size, SortRange(first, size, skip_ + 2)));
    }
    return Status();
  }

  static constexpr std::size_t kBucketsFrom = 512;

  char* Record(std::size_t i) const { return data_ + i * record_size_; }

  // Sorts entries for the `size` records from number `first` on, whose key bytes before `byte`
  // (the next to spread a large range by, 16 for none) are all alike.
  SortEntry* SortRange(std::size_t first, std::size_t size, std::size_t byte) {
    const std::size_t k = key_size_;
    auto less = [this, k](const SortEntry& a, const SortEntry& b) {
      if (a.p0 != b.p0) return a.p0 < b.p0;
      if (a.p1 != b.p1) return a.p1 < b.p1;
      if (k <= 16) return false;
      return std::memcmp(Record(a.record) + 16, Record(b.record) + 16, k - 16) < 0;
    };
    entries_.Resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      const char* p = Record(first + i);
      entries_[i] = {KeyWord(p, k), k > 8 ? KeyWord(p + 8, k - 8) : 0,
                     static_cast<uint32_t>(first + i)};
    }
    return SortBucket(&entries_, &spread_, byte, key_size_, less);
  }

  bool InKeyOrder() const {
    for (std::size_t i = 1; i < count_; ++i) {
      if (std::memcmp(Record(i - 1), Record(i), key_size_) > 0) return false;
    }
    return true;
  }

  // How many leading key bytes all the records share, at most 6 (so that the bucket bytes and
  // the byte a large bucket is spread by lie in the first 16) and at most key_size - 2.
  std::size_t SharedPrefix() const {
    const std::size_t n = std::min<std::size_t>(8, key_size_);
    const uint64_t head = KeyWord(Record(0), n);
    uint64_t differ = 0;
    for (std::size_t i = 1; i < count_; ++i) differ |= head ^ KeyWord(Record(i), n);
    const std::size_t shared =
        differ == 0 ? 8 : static_cast<std::size_t>(__builtin_clzll(differ)) / 8;
    return std::min<std::size_t>({shared, 6, key_size_ - 2});
  }

  std::size_t Bucket(const char* record) const {
    auto p = reinterpret_cast<const unsigned char*>(record) + skip_;
    return (std::size_t{p[0]} << 8) | p[1];
  }

  // Moves every record into its bucket [start[b], start[b + 1]) in place.
  void PlaceInBuckets(const MappedArray<std::size_t>& start) {
    MappedArray<std::size_t> next(65536);
    std::copy(start.begin(), start.begin() + 65536, next.begin());
    char* carried = held_.data() + record_size_;
    char* swap = carried + record_size_;
    for (std::size_t b = 0; b < 65536; ++b) {
      while (next[b] < start[b + 1]) {
        char* home = Record(next[b]);
        std::size_t d = Bucket(home);
        if (d == b) {
          ++next[b];
          continue;
        }
        // Carry the record to its bucket's head, take the one found there, and so on until a
        // record of bucket b comes back to fill the hole.
        std::memcpy(carried, home, record_size_);
        while (d != b) {
          char* slot = Record(next[d]++);
          std::memcpy(swap, slot, record_size_);
          std::memcpy(slot, carried, record_size_);
          std::memcpy(carried, swap, record_size_);
          d = Bucket(carried);
        }
        std::memcpy(home, carried, record_size_);
        ++next[b];
      }
    }
  }

  // Sorts one bucket's entries, returning the vector that holds them in order. A large bucket is
  // first spread by its next key byte, number `byte` (a counting pass in cache), which takes
  // eight levels of comparisons off the sort of each part. A huge one (one key prefix for most
  // records) is sorted as it is, so the spread's copy never costs more than kSpreadUpTo entries.
  template <typename Less>
  static SortEntry* SortBucket(MappedArray<SortEntry>* entries, MappedArray<SortEntry>* spread,
                               std::size_t byte, std::size_t key_size, Less less) {
    constexpr std::size_t kSpreadFrom = 512, kSpreadUpTo = std::size_t{1} << 20;
    if (entries->size() < kSpreadFrom || entries->size() > kSpreadUpTo || byte >= 16 ||
        byte >= key_size) {
      std::sort(entries->begin(), entries->end(), less);
      return entries->data();
    }
    std::size_t start[257] = {0};
    auto third = [byte](const SortEntry& e) {
      uint64_t word = byte < 8 ? e.p0 : e.p1;
      return static_cast<std::size_t>((word >> (56 - 8 * (byte % 8))) & 0xFF);
    };
    for (const SortEntry& e : *entries) ++start[third(e) + 1];
    for (std::size_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
    spread->Resize(entries->size());
    std::size_t next[256];
    std::copy(start, start + 256, next);
    for (const SortEntry& e : *entries) (*spread)[next[third(e)]++] = e;
    for (std::size_t b = 0; b < 256; ++b) {
      if (start[b + 1] - start[b] > 1) {
        std::sort(spread->begin() + start[b], spread->begin() + start[b + 1], less);
      }
    }
    return spread->data();
  }

  // Puts the bucket that begins at record `first` in the order of `sorted` (entry i names the
  // record that belongs at first + i), following each cycle of the permutation once; an entry
  // is marked done by naming its own place.
  void PlaceInOrder(SortEntry* sorted, std::size_t size, std::size_t first) {
    char* held = held_.data();
    for (std::size_t i = 0; i < size; ++i) {
      if (sorted[i].record == first + i) continue;
      std::memcpy(held, Record(first + i), record_size_);
      std::size_t j = i;
      while (true) {
        const std::size_t from = sorted[j].record;
        sorted[j].record = static_cast<uint32_t>(first + j);
        if (from == first + i) {
          std::memcpy(Record(first + j), held, record_size_);
          break;
        }
        std::memcpy(Record(first + j), Record(from), record_size_);
        j = from - first;
      }
    }
  }

  char* data_;
  std::size_t count_;
  std::size_t record_size_;
  std::size_t key_size_;
  std::size_t buckets_from_;
  std::size_t skip_ = 0;  // key bytes that every record shares
  MappedArray<SortEntry> entries_, spread_;
  MappedArray<uint32_t> order_;  // a part's record numbers in key order, for ForEachPart
  MappedArray<char> held_;  // a record held aside by PlaceInOrder, two carried by PlaceInBuckets
};

}  // namespace

// A sorted run: its records in memory, or in an unlinked file (fd >= 0).
struct RecordSorter::Run {
  MappedArray<char> data;
  std::size_t count = 0;
  int fd = -1;
  ~Run() {
    if (fd >= 0) close(fd);
  }
};

void SortRecordsInPlace(char* data, std::size_t count, std::size_t record_size,
                        std::size_t key_size) {
  // The buckets' two arrays of 64 K counts are a megabyte whose pages are touched afresh at
  // every sort: below as many records they cost more than they save (a chunk of 30,000 entries
  // of a temporary table: 4.4 -> 2.6 ms, 4,000: 2.1 -> 0.4 ms).
  constexpr std::size_t kInPlaceBucketsFrom = 65536;
  RunSort(data, count, record_size, key_size, kInPlaceBucketsFrom).SortInPlace();
}

RecordSorter::RecordSorter(Options options) : options_(std::move(options)) {
  options_.run_records = std::clamp<std::size_t>(options_.run_records, 1, UINT32_MAX);
  open_.Resize(options_.run_records * options_.record_size);
  const std::string& dir = options_.scratch_dir;
  if (!dir.empty()) spill_pattern_ = dir + (dir.back() == '/' ? "" : "/") + "lexisortXXXXXX";
  spill_name_ = spill_pattern_;
}

RecordSorter::~RecordSorter() {
  if (sorting_.valid()) sorting_.wait();
}

Status RecordSorter::WaitForSort() {
  if (!sorting_.valid()) return Status::Ok();
  return sorting_.get();
}

Status RecordSorter::CloseRun() {
  LEXI_RETURN_IF_ERROR(WaitForSort());
  auto run = std::make_unique<Run>();
  run->data = std::move(open_);
  run->count = open_count_;
  open_count_ = 0;
  Run* closed = run.get();
  runs_.push_back(std::move(run));
  if (options_.background) {
    TakeRoom();  // before the worker may leave its room in spare_
    // The worker is made with the signals that end a program blocked (it inherits the mask),
    // so that they reach the program's own threads, never the sort; faults stay open.
    sigset_t held, before;
    sigfillset(&held);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
      sigdelset(&held, sig);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before);
    sorting_ = std::async(std::launch::async, [this, closed] { return SortAndPlace(*closed); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return Status::Ok();
  }
  Status status = SortAndPlace(*closed);
  TakeRoom();  // the room of the run just spilled, if it was
  return status;
}

void RecordSorter::TakeRoom() {
  if (spare_) {
    open_ = std::move(spare_);
  } else {
    open_.Resize(options_.run_records * options_.record_size);
  }
}

// On the worker thread with `background`: touches only `run`, memory_kept_, spare_ and stats_,
// which the calling thread reads only after waiting for it.
Status RecordSorter::SortAndPlace(Run& run) {
  RunSort(run.data.data(), run.count, options_.record_size, options_.key_size).SortInPlace();
  ++stats_.runs;
  const std::size_t bytes = run.count * options_.record_size;
  if (memory_kept_ + bytes <= options_.memory_budget) {
    memory_kept_ += bytes;
    return Status::Ok();
  }
  LEXI_RETURN_IF_ERROR(Spill(run));
  ++stats_.runs_spilled;
  spare_ = std::move(run.data);
  return Status::Ok();
}

Status RecordSorter::Spill(Run& run) {
  const std::string& dir = options_.scratch_dir;
  if (dir.empty()) return Status::Error("No directory for sort files");
  spill_name_ = spill_pattern_;  // no allocation: the room was made on the calling thread
  const int fd = mkostemp(spill_name_.data(), O_CLOEXEC);
  if (fd < 0) return Status::Error("Cannot create a sort file in " + dir);
  unlink(spill_name_.c_str());
  run.fd = fd;
  const char* p = run.data.data();
  std::size_t left = run.count * options_.record_size;
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::Error("Cannot write a sort file in " + dir);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

Status RecordSorter::SortOpenRun(const std::function<Status(const Stretch&)>& each,
                                 const bool* stop) {
  LEXI_RETURN_IF_ERROR(WaitForSort());
  ++stats_.runs;
  return RunSort(open_.data(), open_count_, options_.record_size, options_.key_size)
      .ForEachPart(
          [&](std::size_t first, std::size_t count, const uint32_t* order) {
            return each(Stretch{first, count, order});
          },
          stop);
}

Status RecordSorter::StartMerge() {
  LEXI_RETURN_IF_ERROR(WaitForSort());
  // The last run is kept or spilled as the others were, so that the merge holds no more memory
  // than the budget (and the read-back windows).
  auto last = std::make_unique<Run>();
  last->data = std::move(open_);
  last->count = open_count_;
  open_count_ = 0;
  runs_.push_back(std::move(last));
  LEXI_RETURN_IF_ERROR(SortAndPlace(*runs_.back()));
  spare_.reset();

  // Many spilled runs share the memory budget for their windows (at least 64 KB each).
  std::size_t spilled = 0;
  for (const auto& run : runs_) spilled += run->fd >= 0 ? 1 : 0;
  if (spilled > 0 && options_.memory_budget > 0) {
    window_bytes_ = std::clamp(options_.memory_budget / spilled, kMinWindowBytes, kWindowBytes);
  }
  cursors_.resize(runs_.size());
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Cursor& c = cursors_[i];
    c.run = runs_[i].get();
    if (c.run->fd < 0) {
      c.at = c.run->data.data();
      c.end = c.at + c.run->count * options_.record_size;
    } else {
      LEXI_RETURN_IF_ERROR(Fill(c));
    }
    if (c.at == c.end) continue;
    heap_.push_back({0, 0, i});
    LoadHead(heap_.back());
  }
  for (std::size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
  return Status::Ok();
}

Status RecordSorter::Fill(Cursor& c) {
  const std::size_t size = options_.record_size;
  const std::size_t n =
      std::min(std::max<std::size_t>(1, window_bytes_ / size), c.run->count - c.fetched);
  c.window.Resize(n * size);
  std::size_t got = 0;
  while (got < c.window.size()) {
    const ssize_t r = pread(c.run->fd, c.window.data() + got, c.window.size() - got,
                            static_cast<off_t>(c.fetched * size + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return Status::Error("Cannot read a sort file");
    got += static_cast<std::size_t>(r);
  }
  c.fetched += n;
  c.at = c.window.data();
  c.end = c.at + c.window.size();
  return Status::Ok();
}

void RecordSorter::LoadHead(HeapItem& item) {
  const char* p = cursors_[item.run].at;
  const std::size_t k = options_.key_size;
  item.p0 = KeyWord(p, k);
  item.p1 = k > 8 ? KeyWord(p + 8, k - 8) : 0;
}

bool RecordSorter::HeapLess(const HeapItem& a, const HeapItem& b) const {
  if (a.p0 != b.p0) return a.p0 < b.p0;
  if (a.p1 != b.p1) return a.p1 < b.p1;
  const std::size_t k = options_.key_size;
  if (k > 16) {
    const int c = std::memcmp(cursors_[a.run].at + 16, cursors_[b.run].at + 16, k - 16);
    if (c != 0) return c < 0;
  }
  return a.run < b.run;
}

void RecordSorter::SiftDown(std::size_t at) {
  const std::size_t n = heap_.size();
  const HeapItem item = heap_[at];
  while (true) {
    std::size_t child = 2 * at + 1;
    if (child >= n) break;
    if (child + 1 < n && HeapLess(heap_[child + 1], heap_[child])) ++child;
    if (!HeapLess(heap_[child], item)) break;
    heap_[at] = heap_[child];
    at = child;
  }
  heap_[at] = item;
}

// Moves the run on top of the heap past the record handed out.
Status RecordSorter::Advance(std::size_t run) {
  Cursor& c = cursors_[run];
  c.at += options_.record_size;
  if (c.at == c.end && c.run->fd >= 0 && c.fetched < c.run->count) {
    LEXI_RETURN_IF_ERROR(Fill(c));
  }
  if (c.at == c.end) {
    heap_.front() = heap_.back();
    heap_.pop_back();
  } else if (heap_.size() > 1) {  // the last run left needs no comparisons
    LoadHead(heap_.front());
  }
  if (heap_.size() > 1) SiftDown(0);
  return Status::Ok();
}

}  // namespace lexi

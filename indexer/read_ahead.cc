// Reading ahead. A small pool of threads, started at the first use and kept for the life of the
// program, takes jobs in the order they were scheduled. A job holds copies of everything it
// reads (settings included), never a pointer into the run, so a job that outlives its run is
// harmless. The main thread keeps the scheduled jobs in order and takes them one by one; a job
// it passes by (a file the walker did not want) is dropped. At most kMaxAhead jobs are kept, so
// the memory held is bounded by the words of that many documents.
#include "indexer/read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "common/fs/dos_names.h"
#include "indexer/document_blocks.h"

namespace lexi {
namespace {

constexpr std::size_t kMaxAhead = 48;
constexpr unsigned kMaxWorkers = 4;  // the main thread's writes, not the workers, set the pace
constexpr auto kPollTime = std::chrono::milliseconds(5);  // polling before a thread sleeps

// The inputs a document's outcome depends on besides its text.
struct Inputs {
  std::string host;
  int32_t size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string desc;
  int title_weight = 0;
  std::string word_chars;
  int min_word_length = 0;
  bool operator==(const Inputs&) const = default;
};

// The identity of the file as the worker opened it, checked again when the outcome is taken.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
  return FileStamp{st.st_dev, st.st_ino, st.st_size,
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Job {
  Inputs inputs;
  // Written by the worker before `done` is set under the pool's mutex.
  AheadDocument out;
  FileStamp stamp;
  bool usable = false;
  bool done = false;
  std::atomic<bool> finished{false};  // `done`, for polling without the mutex
  bool dropped = false;  // passed by before a worker took it up: not to be read
};

// Reads one document in blocks and cuts it into words exactly as the document reader does.
void ReadDocument(Job& job) {
  IndexerSettings settings;
  settings.word_chars = job.inputs.word_chars;
  settings.min_word_length = job.inputs.min_word_length;
  RunState local;
  local.settings = &settings;
  local.doc_words.spill = &job.out.desc_rows;
  if (job.inputs.title_weight != 0) {
    std::string copy = job.inputs.desc;
    if (!AddWords(local, copy, job.inputs.title_weight).ok()) return;
  }
  local.words_in_item = 0;
  local.doc_words.spill = &job.out.rows;

  int fd = open(job.inputs.host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  job.stamp = StampOf(st);
  job.out.opened_size = st.st_size;
  DocumentBlocks blocks(fd, st.st_size);
  bool ok = true;
  while (ok && blocks.Begin()) {
    ++job.out.blocks;
    if (!blocks.Read()) break;
    if (blocks.number() == 1) job.out.first_line = blocks.first_line();
    ok = AddBlockWords(local, blocks.data(), blocks.size(), 1).ok();
  }
  close(fd);
  if (ok && !local.doc_words.entries.empty()) ok = FlushWords(local, true).ok();
  job.out.words_in_item = local.words_in_item;
  job.usable = ok;
}

// Yields until `ready` holds or kPollTime has passed.
template <typename Ready>
void PollUntil(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kPollTime;
  for (int n = 0; !ready(); ++n) {
    if (n % 64 == 63 && std::chrono::steady_clock::now() >= until) return;
    std::this_thread::yield();
  }
}

class Pool {
 public:
  Pool() {
    unsigned n = std::thread::hardware_concurrency();
    n = std::clamp(n > 2 ? n - 2 : 1u, 1u, kMaxWorkers);
    // The workers are made with SIGINT, SIGTERM and SIGHUP blocked (they inherit the mask), so
    // that those signals always reach the main thread, which may hold them back a moment.
    sigset_t held, before;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    for (unsigned i = 0; i < n; ++i) std::thread([this] { Work(); }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  // Wake-ups are costly next to a small document: a worker is woken only when one is idle, and
  // the main thread only when it waits.
  // A thread with nothing to do first polls for a while before it sleeps, so that in the steady
  // flow of documents nobody sleeps and no wake-up is needed.
  void Submit(const std::shared_ptr<Job>& job) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(job);
      queued_.store(queue_.size(), std::memory_order_release);
      wake = idle_ > 0;
    }
    if (wake) work_cv_.notify_one();
  }

  void Wait(const std::shared_ptr<Job>& job) {
    PollUntil([&] { return job->finished.load(std::memory_order_acquire); });
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    done_cv_.wait(lock, [&] { return job->done; });
    --waiting_;
  }

  void Drop(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    job->dropped = true;
  }

 private:
  void Work() {
    while (true) {
      std::shared_ptr<Job> job;
      {
        PollUntil([&] { return queued_.load(std::memory_order_acquire) != 0; });
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        work_cv_.wait(lock, [&] { return !queue_.empty(); });
        --idle_;
        job = std::move(queue_.front());
        queue_.pop_front();
        queued_.store(queue_.size(), std::memory_order_release);
        if (job->dropped) {
          job->done = true;
          job->finished.store(true, std::memory_order_release);
          continue;
        }
      }
      ReadDocument(*job);
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
        job->finished.store(true, std::memory_order_release);
        wake = waiting_ > 0;
      }
      if (wake) done_cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_cv_;
  std::condition_variable done_cv_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), for polling without the mutex
  int idle_ = 0;     // workers waiting for a job
  int waiting_ = 0;  // main-thread waits in progress
};

Pool& ThePool() {
  static Pool* pool = new Pool();  // never destroyed: its threads live as long as the program
  return *pool;
}

// The main thread's side: the jobs scheduled and not yet taken, in order, and how far into
// which search they reach.
struct Ahead {
  std::deque<std::shared_ptr<Job>> jobs;
  const SearchRecord* record = nullptr;
  const DosEntry* listing = nullptr;  // identity of the record's match list
  std::size_t listing_size = 0;
  std::size_t scheduled_to = 0;       // matches below this index have been looked at
  std::size_t last_next = 0;          // the search's next match at the last call
  std::optional<std::string> host_dir;  // the search's directory on the host
};

Ahead& TheAhead() {
  static Ahead* ahead = new Ahead();
  return *ahead;
}

bool Applies(const RunState& state) {
  return state.disposition == Disposition::kNew && state.trace == nullptr &&
         state.entry.split.empty();
}

Inputs InputsFor(const RunState& state, std::string host, const DosEntry& entry, std::string desc) {
  Inputs in;
  in.host = std::move(host);
  in.size = entry.size;
  in.year = entry.year;
  in.month = entry.month;
  in.day = entry.day;
  in.hour = entry.hour;
  in.minute = entry.minute;
  in.second = entry.second;
  in.desc = std::move(desc);
  in.title_weight = state.settings->title_weight;
  in.word_chars = state.settings->word_chars;
  in.min_word_length = state.settings->min_word_length;
  return in;
}

}  // namespace

void ReadAheadSchedule(const RunState& state, const std::string& dir, const SearchRecord& record,
                       DescMode desc_mode, const std::string& desc) {
  if (!Applies(state)) return;
  Ahead& ahead = TheAhead();
  const DosEntry* listing = record.matches.empty() ? nullptr : record.matches.data();
  // A search goes forward one match per document; anything else is another search.
  if (ahead.record != &record || ahead.listing != listing ||
      ahead.listing_size != record.matches.size() || record.next <= ahead.last_next ||
      ahead.scheduled_to < record.next) {
    ahead.record = &record;
    ahead.listing = listing;
    ahead.listing_size = record.matches.size();
    ahead.scheduled_to = record.next;
    for (const std::shared_ptr<Job>& job : ahead.jobs) ThePool().Drop(job);
    ahead.jobs.clear();
    // The listing was just made from this directory; its entries carry their host names.
    ahead.host_dir = HostPath(dir);
    if (ahead.host_dir && !ahead.host_dir->empty() && ahead.host_dir->back() != '/') {
      *ahead.host_dir += '/';
    }
  }
  ahead.last_next = record.next;
  if (!ahead.host_dir) return;
  while (ahead.scheduled_to < record.matches.size() && ahead.jobs.size() < kMaxAhead) {
    const DosEntry& entry = record.matches[ahead.scheduled_to];
    // The walker enters a directory before the files after it: stop there for now.
    if ((entry.attributes & kAttrDirectory) != 0) break;
    ++ahead.scheduled_to;
    if (!entry.regular || entry.size <= 0) continue;
    bool excluded = false;
    for (const std::string& pattern : state.entry.exclusions) {
      if (MatchesPattern(pattern, entry.dos_name)) excluded = true;
    }
    if (excluded) continue;
    const std::string host = *ahead.host_dir + entry.host_name;
    const std::string& item_desc = desc_mode == DescMode::kFileName    ? entry.dos_name
                                   : desc_mode == DescMode::kFirstLine ? "*"
                                                                       : desc;
    auto job = std::make_shared<Job>();
    job->inputs = InputsFor(state, host, entry, item_desc);
    ahead.jobs.push_back(job);
    ThePool().Submit(job);
  }
}

bool ReadAheadTake(RunState& state, const SearchRecord& record, const std::string& desc,
                   AheadDocument* out) {
  Ahead& ahead = TheAhead();
  if (ahead.jobs.empty()) return false;
  if (!Applies(state)) {
    ReadAheadDiscard();
    return false;
  }
  const DosEntry* listing = record.matches.empty() ? nullptr : record.matches.data();
  if (ahead.record != &record || ahead.listing != listing || !ahead.host_dir) return false;
  const DosEntry& entry = record.found;
  const std::string host = *ahead.host_dir + entry.host_name;
  auto it = std::find_if(ahead.jobs.begin(), ahead.jobs.end(),
                         [&](const std::shared_ptr<Job>& job) { return job->inputs.host == host; });
  if (it == ahead.jobs.end()) return false;
  std::shared_ptr<Job> job = *it;
  // Jobs before it belong to files the walker passed by.
  for (auto before = ahead.jobs.begin(); before != it; ++before) ThePool().Drop(*before);
  ahead.jobs.erase(ahead.jobs.begin(), it + 1);
  ThePool().Wait(job);
  struct stat st;
  if (!job->usable || !(job->inputs == InputsFor(state, host, entry, desc)) ||
      stat(host.c_str(), &st) != 0 || !(StampOf(st) == job->stamp)) {
    ++state.read_ahead.dropped;
    return false;
  }
  *out = std::move(job->out);
  ++state.read_ahead.taken;
  return true;
}

void ReadAheadSettle() {
  for (const std::shared_ptr<Job>& job : TheAhead().jobs) ThePool().Wait(job);
}

void ReadAheadDiscard() {
  Ahead& ahead = TheAhead();
  for (const std::shared_ptr<Job>& job : ahead.jobs) ThePool().Drop(job);
  ahead.jobs.clear();
  ahead.record = nullptr;
  ahead.listing = nullptr;
  ahead.listing_size = 0;
  ahead.scheduled_to = 0;
  ahead.last_next = 0;
  ahead.host_dir.reset();
}

}  // namespace lexi

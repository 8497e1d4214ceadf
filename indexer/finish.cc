// Index finishing and installation. An updated or appended database has its duplicates removed
// in place: the work database, which already holds FileInfo, becomes the finished database. A new
// database, where most rows stay, gets its kept rows in ByWord order in a fresh word table in the
// scratch database, with FileInfo copied beside it. The finished tables keep their rows only in
// their indexes (each index entry holds the whole row): the indexes are made on the empty tables,
// and the store writes each index's entries in its own order (those that come in ByWord order
// straight in, the others sorted once), which yields the same tables as indexing after adding.
// Installation syncs the finished file and renames it over the installed name in one step, so
// there is never a moment without an installed database.
#include "indexer/finish.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/text/number_format.h"
#include "indexdb/schema.h"
#include "indexer/database_seal.h"
#include "indexer/read_ahead.h"
#include "indexer/word_list.h"
#include "indexer/word_runs.h"

namespace lexi {
namespace {

constexpr int32_t kProgressEvery = 250;  // rows between two drawings of the progress figures
constexpr int32_t kKeyPollEvery = 64;  // the keyboard is asked every this many rows

// Host paths of the files of the run's core name.
struct RunFiles {
  std::string work;
  std::string scratch;
  std::string installed;
  std::string installed_dos;
  std::string listing;
  std::string listing_dos;
  std::string listing_work;  // the new listing until the database is installed
};

Status ResolveFiles(const RunState& state, RunFiles* files) {
  const std::string& core = state.settings->core_name;
  auto host = [](const std::string& dos, std::string* out) {
    std::optional<std::string> path = HostPath(dos);
    if (!path) return Status::Error("Cannot resolve " + dos);
    *out = *path;
    return Status::Ok();
  };
  files->work = state.work_path;
  files->installed_dos = InstalledName(core);
  LEXI_RETURN_IF_ERROR(host(ScratchName(core), &files->scratch));
  LEXI_RETURN_IF_ERROR(host(files->installed_dos, &files->installed));
  files->listing_dos = ListingName(core);
  LEXI_RETURN_IF_ERROR(host(files->listing_dos, &files->listing));
  LEXI_RETURN_IF_ERROR(host(ListingWorkName(core), &files->listing_work));
  return Status::Ok();
}

// Removes a leftover file of an earlier run; a missing file is not an error.
Status RemoveIfPresent(const std::string& host_path) {
  if (access(host_path.c_str(), F_OK) != 0) return Status::Ok();
  return TableStore::DeleteFile(host_path);
}

void WriteTrace(RunState& state, const std::string& line) {
  if (state.trace == nullptr) return;
  std::string out = line + "\r\n";
  std::fwrite(out.data(), 1, out.size(), state.trace);
}

void PrintProgress(int progress_row, int32_t read, int32_t kept, int32_t total) {
  Locate(progress_row, 49);
  double percent = total > 0 ? 100.0 * read / total : 0.0;
  PrintLineToEnd(FormatUsing("###% Unique ###### of ######", {percent, kept, read}));
}

// True when two WordRec rows have the same key (Word, DocNum, SplitItem: all but WordCt).
bool SameWordKey(const WordRecRow& a, const WordRecRow& b) {
  return a.Word.bytes == b.Word.bytes && a.DocNum == b.DocNum && a.SplitItem == b.SplitItem;
}

// One pass of duplicate removal over rows in ByWord order: of each group of rows with equal keys
// the first stays. Prints the "Removing dups..." line and its progress figures and polls the
// keyboard; the caller reads the rows and keeps or deletes them.
class DuplicatePass {
 public:
  enum class Verdict { kKeep, kDrop, kEscape };

  DuplicatePass(RunState& state, int32_t total)
      : state_(state),
        total_(total),
        progress_row_(CursorRow()),
        redirected_(StdoutRedirected()),
        next_step_(StepRow(1)) {
    Print(TimeOfDay() + ": Removing dups...");
  }

  // The next row. kEscape: Esc was pressed; its message is printed and the row is left in
  // state.word_row.
  Verdict Next(const WordRecRow& row) {
    ++read_;
    if (read_ % kKeyPollEvery == 1 && ReadKeyNow().ch == kKeyEsc) {
      state_.word_row = row;
      PrintLineToEnd("Escape pressed.  Aborting...");
      return Verdict::kEscape;
    }
    const bool keep = read_ == 1 || !SameWordKey(row, prev_);
    if (keep) ++kept_;
    prev_ = row;
    return keep ? Verdict::kKeep : Verdict::kDrop;
  }
  // After the caller has dealt with the row: the progress figures, redrawn every kProgressEvery
  // rows on the screen. A redirected output, where each drawing is a line of its own, gets only
  // the first drawing past each tenth of the rows.
  void Dealt() {
    if (read_ % kProgressEvery != 0) return;
    if (!redirected_) {
      Show();
      return;
    }
    if (read_ < next_step_) return;
    Show();
    while (step_ < 10 && next_step_ <= read_) next_step_ = StepRow(++step_);
    if (next_step_ <= read_) next_step_ = INT32_MAX;
  }
  // After the last row: the final figures (in a redirected output unless they are the last
  // ones written); the last row is left in state.word_row.
  void End() {
    if (read_ > 0) state_.word_row = prev_;
    if (!redirected_ || shown_read_ != read_ || shown_kept_ != kept_ || read_ == 0) Show();
  }

 private:
  // The row at which `step` tenths of the total have been read.
  int32_t StepRow(int step) const {
    return static_cast<int32_t>((int64_t{total_} * step + 9) / 10);
  }
  void Show() {
    PrintProgress(progress_row_, read_, kept_, total_);
    shown_read_ = read_;
    shown_kept_ = kept_;
  }

  RunState& state_;
  const int32_t total_;
  const int progress_row_;
  const bool redirected_;
  int step_ = 1;           // redirected: the tenth of the rows shown next
  int32_t next_step_;      // redirected: the row at which it is reached
  int32_t read_ = 0;
  int32_t kept_ = 0;
  int32_t shown_read_ = -1;
  int32_t shown_kept_ = -1;
  WordRecRow prev_;
};

// Makes the indexes of a new finished table and keeps its rows only in them.
Status MakeFinishedTable(TableStore& store, int handle,
                         const std::vector<std::pair<const char*, std::vector<std::string>>>& indexes) {
  for (const auto& [index, key] : indexes) {
    LEXI_RETURN_IF_ERROR(store.CreateIndex(handle, index, false, key));
  }
  return store.KeepRowsInIndexesOnly(handle);
}

const std::vector<std::pair<const char*, std::vector<std::string>>>& WordRecIndexes() {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> indexes{
      {kByWord, WordRecByWordKey()}, {kByDoc, WordRecByDocKey()}};
  return indexes;
}

const std::vector<std::pair<const char*, std::vector<std::string>>>& FileInfoIndexes() {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> indexes{
      {kByDoc, FileInfoByDocKey()}, {kByName, FileInfoByNameKey()}};
  return indexes;
}

// Duplicate removal over the work word table (ByWord current). With `keep` < 0 the duplicates
// are deleted in place; otherwise the rows that stay are inserted into the finished table
// `keep`, in ByWord order. Returns kEscape on Esc.
RunOutcome RemoveDuplicates(RunState& state, int32_t total, int keep) {
  TableStore& store = *state.store;
  const int work = state.word_rec;
  DuplicatePass pass(state, total);
  LEXI_RETURN_IF_ERROR(store.MoveFirst(work));
  WordRecRow row;
  while (!store.AtEnd(work)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, work, &row));
    const DuplicatePass::Verdict verdict = pass.Next(row);
    if (verdict == DuplicatePass::Verdict::kEscape) return RunStop::kEscape;
    if (verdict == DuplicatePass::Verdict::kKeep) {
      if (keep >= 0) LEXI_RETURN_IF_ERROR(InsertRow(store, keep, row));
    } else if (keep < 0) {
      LEXI_RETURN_IF_ERROR(store.DeleteRow(work));
    }
    pass.Dealt();
    LEXI_RETURN_IF_ERROR(store.MoveNext(work));
  }
  pass.End();
  return store.SetIndex(keep < 0 ? work : keep, kByDoc);
}

// Rows of the merge of sorted runs, handed from the merging thread to the main thread in
// blocks, so that merging and appending the kept rows overlap.
class MergedRows {
 public:
  explicit MergedRows(WordRuns& runs) : thread_([this, &runs] { Produce(runs); }) {}
  ~MergedRows() {
    Stop();
    thread_.join();
  }
  // The next block into `block` (emptied first); false at the end, with `status` the merge's.
  bool Next(std::vector<WordRecRow>* block, Status* status) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !blocks_.empty() || done_; });
    if (blocks_.empty()) {
      *status = status_;
      return false;
    }
    block->swap(blocks_.front());
    blocks_.pop_front();
    changed_.notify_all();
    return true;
  }
  // Ends the merge early.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr std::size_t kBlockRows = 16384;
  static constexpr std::size_t kBlocksAhead = 4;

  void Produce(WordRuns& runs) {
    std::vector<WordRecRow> block;
    block.reserve(kBlockRows);
    auto hand_over = [this, &block]() {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return blocks_.size() < kBlocksAhead || stop_; });
      if (!stop_) blocks_.push_back(std::move(block));
      changed_.notify_all();
      block = std::vector<WordRecRow>();
      block.reserve(kBlockRows);
      return !stop_;
    };
    Status status = runs.Merge([&](const WordRecRow& row, bool* stop) {
      block.push_back(row);
      if (block.size() == kBlockRows && !hand_over()) *stop = true;
      return Status::Ok();
    });
    if (status.ok() && !block.empty()) hand_over();
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    done_ = true;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<WordRecRow>> blocks_;
  bool done_ = false;
  bool stop_ = false;
  Status status_ = Status::Ok();
  std::thread thread_;  // last: started once the members above exist
};

// Duplicate removal for a new database whose rows were gathered in sorted runs: the merge gives
// them in ByWord order as the work table would, and the first row of each group of equal keys
// is inserted into the finished table `keep`. Returns kEscape on Esc.
RunOutcome RemoveDuplicatesFromRuns(RunState& state, int32_t total, int keep) {
  TableStore& store = *state.store;
  DuplicatePass pass(state, total);
  {
    MergedRows merged(*state.word_runs);
    std::vector<WordRecRow> block;
    std::vector<char> kept;  // the kept rows of a block, as row images
    Status status = Status::Ok();
    while (merged.Next(&block, &status)) {
      kept.resize(block.size() * kWordRecImageSize);
      int count = 0;
      for (const WordRecRow& row : block) {
        const DuplicatePass::Verdict verdict = pass.Next(row);
        // On Esc the merge is stopped as `merged` goes.
        if (verdict == DuplicatePass::Verdict::kEscape) return RunStop::kEscape;
        if (verdict == DuplicatePass::Verdict::kKeep) {
          EncodeRow(row, kept.data() + static_cast<std::size_t>(count++) * kWordRecImageSize);
        }
        pass.Dealt();
      }
      LEXI_RETURN_IF_ERROR(store.InsertRows(keep, kept.data(), count));
    }
    LEXI_RETURN_IF_ERROR(status);
  }
  state.word_runs.reset();
  pass.End();
  return store.SetIndex(keep, kByDoc);
}

// /UPDATE: removes the documents this run did not see; otherwise stamps every row.
Status SettleGenerations(RunState& state, int words) {
  TableStore& store = *state.store;
  const int info = state.file_info;
  const bool update = state.disposition == Disposition::kUpdate;
  if (update) PrintLineToEnd("Removing any files not accounted for this time...");
  LEXI_RETURN_IF_ERROR(store.SetIndex(info, kByName));
  LEXI_RETURN_IF_ERROR(store.MoveFirst(info));
  while (!store.AtEnd(info)) {
    FileInfoRow row;
    LEXI_RETURN_IF_ERROR(ReadRow(store, info, &row));
    if (row.Processed != state.run_generation) {
      if (update) {
        WriteTrace(state, "DEBUG: Deleting references to" + ConsoleNumber(int64_t{row.DocNum}) +
                              row.DirName.Get() + std::string(row.FileName.Raw()));
        LEXI_RETURN_IF_ERROR(store.DeleteRow(info));
        LEXI_RETURN_IF_ERROR(DeleteDocWords(state, store, words, row.DocNum));
      } else {
        row.Processed = state.run_generation;
        LEXI_RETURN_IF_ERROR(UpdateRow(store, info, row));
      }
    }
    LEXI_RETURN_IF_ERROR(store.MoveNext(info));
  }
  return Status::Ok();
}

// Leaves exactly one sentinel row, found by its exact key, carrying the highest document number.
Status UpdateSentinel(RunState& state, int words) {
  TableStore& store = *state.store;
  LEXI_RETURN_IF_ERROR(store.SetIndex(words, kByWord));
  LEXI_RETURN_IF_ERROR(store.SeekEqual(words, {kSentinelWord}));
  if (store.AtEnd(words)) {
    WordRecRow last;
    LEXI_RETURN_IF_ERROR(store.MoveLast(words));
    if (!store.AtEnd(words) && !store.AtBeginning(words)) {
      LEXI_RETURN_IF_ERROR(ReadRow(store, words, &last));
    }
    last.Word.Set(kSentinelWord);
    last.DocNum = state.max_doc_num;
    state.word_row = last;
    return InsertRow(store, words, last);
  }
  LEXI_RETURN_IF_ERROR(ReadRow(store, words, &state.word_row));
  // Sentinels beyond the first (left by an older database) are removed.
  LEXI_RETURN_IF_ERROR(store.MoveNext(words));
  WordRecRow extra;
  while (!store.AtEnd(words)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, words, &extra));
    if (extra.Word.Raw() != kSentinelWord) break;
    LEXI_RETURN_IF_ERROR(store.DeleteRow(words));
    LEXI_RETURN_IF_ERROR(store.MoveNext(words));
  }
  if (state.word_row.DocNum == state.max_doc_num) return Status::Ok();
  LEXI_RETURN_IF_ERROR(store.SeekEqual(words, {kSentinelWord}));
  state.word_row.DocNum = state.max_doc_num;
  return UpdateRow(store, words, state.word_row);
}

// Writes the listing under its work name; it takes the listing's name only once the database
// is installed (Install), so a run that stops before leaves both files as they were.
Status WriteListing(RunState& state, const RunFiles& files) {
  TableStore& store = *state.store;
  const int info = state.file_info;
  // Made afresh, so that nothing planted under the work name is written through.
  if (unlink(files.listing_work.c_str()) != 0 && errno != ENOENT) {
    return Status::Error("Cannot write the listing file " + files.listing_work);
  }
  std::FILE* out = std::fopen(files.listing_work.c_str(), "wbx");
  if (out == nullptr) return Status::Error("Cannot write the listing file " + files.listing_work);
  Status status = store.SetIndex(info, kByName);
  if (status.ok()) status = store.MoveFirst(info);
  while (status.ok() && !store.AtEnd(info)) {
    FileInfoRow row;
    status = ReadRow(store, info, &row);
    if (!status.ok()) break;
    const std::string line = ListingLine(row);
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      status = Status::Error("Cannot write the listing file " + files.listing_work);
      break;
    }
    status = store.MoveNext(info);
  }
  // On disk before it is renamed into place, as the database is.
  const bool written = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
  if ((std::fclose(out) != 0 || !written) && status.ok()) {
    status = Status::Error("Cannot write the listing file " + files.listing_work);
  }
  return status;
}

// The files the run found but could not index, their paths too long (named in the trace).
void PrintTooLong(const RunState& state) {
  if (state.paths_too_long == 0) return;
  PrintLineToEnd("Files not indexed, path too long: " +
                 ConsoleNumber(int64_t{state.paths_too_long}) +
                 (state.trace != nullptr ? "(named in the trace file)" : "(/DEBUG names them)"));
}

void PrintSummary(const RunState& state) {
  PrintLineToEnd(
      FormatUsing("\\      \\: Source documents ct: ####  Size in bytes: ###,###,###",
                  {TimeOfDay(), state.docs_indexed, static_cast<long long>(state.bytes_indexed)}));
  if (state.words_deleted > 0) {
    PrintLineToEnd("Number of previous words deleted: " +
                   ConsoleNumber(int64_t{state.words_deleted}));
  }
  PrintTooLong(state);
}

// Copies every row of table `name` from `from_path` to a new finished table with `indexes` in
// `to_path`, in the order of index `order` (insertion order when empty), in a store of the run's
// store options.
Status CopyTable(const StoreOptions& options, const std::string& from_path,
                 const std::string& to_path, const char* name, const Layout& layout,
                 const char* order,
                 const std::vector<std::pair<const char*, std::vector<std::string>>>& indexes) {
  TableStore store(options);
  int from = -1;
  int to = -1;
  LEXI_RETURN_IF_ERROR(store.OpenTable(from_path, name, layout, &from));
  LEXI_RETURN_IF_ERROR(store.OpenTable(to_path, name, layout, &to));
  LEXI_RETURN_IF_ERROR(MakeFinishedTable(store, to, indexes));
  if (order != nullptr) LEXI_RETURN_IF_ERROR(store.SetIndex(from, order));
  constexpr int kRowsAtOnce = 256;
  std::vector<char> images(layout.ImageSize() * kRowsAtOnce);
  LEXI_RETURN_IF_ERROR(store.MoveFirst(from));
  int count = kRowsAtOnce;
  while (count == kRowsAtOnce) {
    LEXI_RETURN_IF_ERROR(store.ReadRows(from, images.data(), kRowsAtOnce, &count));
    LEXI_RETURN_IF_ERROR(store.InsertRows(to, images.data(), count));
  }
  return store.CloseAll();
}

// Copies the finished database `from` into a fresh file `to`; the unpacked file is deleted.
Status Pack(const StoreOptions& options, const std::string& from, const std::string& to) {
  PrintLineToEnd(TimeOfDay() + ": Packing ISAM file");
  LEXI_RETURN_IF_ERROR(RemoveIfPresent(to));
  LEXI_RETURN_IF_ERROR(
      CopyTable(options, from, to, kFileInfo, FileInfoLayout(), kByDoc, FileInfoIndexes()));
  // Word rows in ByWord order, which that index takes as they come.
  LEXI_RETURN_IF_ERROR(
      CopyTable(options, from, to, kWordRec, WordRecLayout(), kByWord, WordRecIndexes()));
  return TableStore::DeleteFile(from);
}

// While alive, SIGINT, SIGTERM and SIGHUP wait: a signal that comes meanwhile ends the program
// as soon as this goes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Puts the finished database in place of the installed one in one atomic rename, and the new
// listing in place of the old one right after it; a signal meanwhile waits until both are in
// place, so that a run ended by one leaves both files old or both new.
Status Install(TableStore& store, const RunFiles& files, const std::string& finished) {
  // Sealed as finished, so that a later run finds any damage done to it meanwhile.
  Status status = SealDatabase(finished);
  if (status.ok()) status = store.SyncFile(finished);
  int listing_error = 0;
  if (status.ok()) {
    SignalsHeld held;
    status = store.RenameAtomic(finished, files.installed);
    if (status.ok() && std::rename(files.listing_work.c_str(), files.listing.c_str()) != 0) {
      listing_error = errno;
    }
  }
  if (!status.ok()) {
    return Status::Error("Could not install " + files.installed_dos + ": " + status.message());
  }
  SetFileAttr(files.installed_dos, kAttrReadOnly);
  status = store.SyncDirectoryOf(files.installed);
  if (!status.ok()) {
    return Status::Error("Could not install " + files.installed_dos + ": " + status.message());
  }
  if (listing_error != 0) {
    return Status::Error("Could not install the listing file " + files.listing_dos + ": " +
                         std::strerror(listing_error));
  }
  return Status::Ok();
}

}  // namespace

std::string ListingWorkName(std::string_view core) { return std::string(core) + ".PRW"; }

RunOutcome FinishDatabase(RunState& state) {
  TableStore& store = *state.store;
  RunFiles files;
    LEXI_RETURN_IF_ERROR(ResolveFiles(state, &files));

  ReadAheadDiscard();  // every document has been read
  Locate(11, 1);
  int32_t total = 0;
  LEXI_RETURN_IF_ERROR(store.RowCount(state.word_rec, &total));
  total = WorkWordRowCount(state, total);
  PrintLineToEnd(TimeOfDay() + ": Indexing" + ConsoleNumber(int64_t{total}) +
            "word/document records...");
  if (total == 0) {
    PrintTooLong(state);
    PrintLineToEnd("No records.");
    return RunStop::kEnd;
  }

  // A new database keeps the rows that stay in a fresh word table in the scratch file: most of
  // its rows are kept and appending them in order costs far less than deleting the others. A
  // copied database has few new rows, so its duplicates are deleted in place.
  const bool fresh = state.disposition == Disposition::kNew;
  // Rows gathered in sorted runs (a new database) are merged; the work table is then empty.
  const bool runs = fresh && state.word_runs != nullptr;
  int words = state.word_rec;
  if (fresh) {
    if (!runs) {
      LEXI_RETURN_IF_ERROR(store.CreateIndex(state.word_rec, kByWord, false, WordRecByWordKey()));
    }
    LEXI_RETURN_IF_ERROR(RemoveIfPresent(files.scratch));
    LEXI_RETURN_IF_ERROR(store.OpenTable(files.scratch, kWordRec, WordRecLayout(), &words));
    LEXI_RETURN_IF_ERROR(MakeFinishedTable(store, words, WordRecIndexes()));
  }
  if (runs) {
    LEXI_RETURN_IF_STOPPED(RemoveDuplicatesFromRuns(state, total, words));
  } else {
    LEXI_RETURN_IF_ERROR(store.SetIndex(state.word_rec, kByWord));
    LEXI_RETURN_IF_STOPPED(RemoveDuplicates(state, total, fresh ? words : -1));
  }

  LEXI_RETURN_IF_ERROR(SettleGenerations(state, words));
  if (fresh) {
    LEXI_RETURN_IF_ERROR(store.CloseTable(state.word_rec));
    state.word_rec = -1;
  }
  LEXI_RETURN_IF_ERROR(UpdateSentinel(state, words));

  int32_t files_count = 0;
  LEXI_RETURN_IF_ERROR(store.RowCount(state.file_info, &files_count));
  PrintLineToEnd(TimeOfDay() + ": Indexing" + ConsoleNumber(int64_t{files_count}) + "file names...");
  LEXI_RETURN_IF_ERROR(WriteListing(state, files));
  PrintSummary(state);
  LEXI_RETURN_IF_ERROR(store.CloseAll());
  state.file_info = -1;
  state.word_rec = -1;

  // The finished database: the work file with its duplicates removed, or (new database) the
  // fresh word table with the work FileInfo table copied beside it.
  std::string finished = files.work;
  std::string other = files.scratch;
  if (fresh) {
    LEXI_RETURN_IF_ERROR(CopyTable(store.options(), files.work, files.scratch, kFileInfo,
                                   FileInfoLayout(), nullptr, FileInfoIndexes()));
    std::swap(finished, other);
  }
  if (state.settings->pack) {
    LEXI_RETURN_IF_ERROR(Pack(store.options(), finished, other));
    std::swap(finished, other);
  }
  LEXI_RETURN_IF_ERROR(Install(store, files, finished));
    return RemoveIfPresent(other);
}

}  // namespace lexi

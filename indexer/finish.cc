// Index finishing and installation. The deduplicated word table is built in the scratch database;
// the work FileInfo table is then copied beside it, so the scratch database becomes the finished
// database. Rows are added to unindexed tables in the order the indexes would give and each index
// is built afterwards in one sorted pass, which yields the same tables as indexing while adding.
// Installation syncs the finished file and renames it over the installed name in one step, so
// there is never a moment without an installed database.
#include "indexer/finish.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/dos_names.h"
#include "common/file_services.h"
#include "common/number_format.h"
#include "common/process.h"
#include "indexdb/schema.h"
#include "indexer/word_list.h"

namespace lexi {
namespace {

constexpr int32_t kProgressEvery = 250;
constexpr int32_t kKeyPollEvery = 64;  // the keyboard is asked every this many rows

// Host paths of the files of the run's core name.
struct RunFiles {
  std::string work;
  std::string scratch;
  std::string installed;
  std::string installed_dos;
  std::string listing;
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
  LEXI_RETURN_IF_ERROR(host(ListingName(core), &files->listing));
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
  PrintLine(FormatUsing("###% Unique ###### of ######", {percent, kept, read}));
}

// Step of duplicate removal: one pass in ByWord order keeping the first row of each key.
Status RemoveDuplicates(RunState& state, int dedup, int32_t total) {
  TableStore& store = *state.store;
  const int work = state.word_rec;
  const int progress_row = CursorRow();
  Print(TimeOfDay() + ": Removing dups...");
  LEXI_RETURN_IF_ERROR(store.MoveFirst(work));
  int32_t read = 0;
  int32_t kept = 0;
  bool have_prev = false;
  WordRecRow prev;
  while (!store.AtEnd(work)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, work, &state.word_row));
    ++read;
    if (read % kKeyPollEvery == 1 && ReadKeyNow().ch == 27) {
      PrintLine("Escape pressed.  Aborting...");
      state.abort_requested = true;
      return Status::Ok();
    }
    const WordRecRow& row = state.word_row;
    if (!have_prev || row.Word != prev.Word || row.DocNum != prev.DocNum ||
        row.SplitItem != prev.SplitItem) {
      LEXI_RETURN_IF_ERROR(InsertRow(store, dedup, row));
      ++kept;
    }
    if (read % kProgressEvery == 0) PrintProgress(progress_row, read, kept, total);
    prev = row;
    have_prev = true;
    LEXI_RETURN_IF_ERROR(store.MoveNext(work));
  }
  PrintProgress(progress_row, read, kept, total);
  LEXI_RETURN_IF_ERROR(store.CreateIndex(dedup, kByWord, false, WordRecByWordKey()));
  LEXI_RETURN_IF_ERROR(store.CreateIndex(dedup, kByDoc, false, WordRecByDocKey()));
  return store.SetIndex(dedup, kByDoc);
}

// /UPDATE: removes the documents this run did not see; otherwise stamps every row.
Status SettleGenerations(RunState& state, int dedup) {
  TableStore& store = *state.store;
  const int info = state.file_info;
  const bool update = state.disposition == 'U';
  if (update) PrintLine("Removing any files not accounted for this time...");
  LEXI_RETURN_IF_ERROR(store.SetIndex(info, kByName));
  LEXI_RETURN_IF_ERROR(store.MoveFirst(info));
  while (!store.AtEnd(info)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, info, &state.info_row));
    FileInfoRow& row = state.info_row;
    if (row.Processed != state.run_generation) {
      if (update) {
        WriteTrace(state, "DEBUG: Deleting references to" + ConsoleNumber(int64_t{row.DocNum}) +
                              row.DirName.Get() + std::string(row.FileName.Raw()));
        LEXI_RETURN_IF_ERROR(store.DeleteRow(info));
        LEXI_RETURN_IF_ERROR(DeleteDocWords(state, store, dedup, row.DocNum));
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
Status UpdateSentinel(RunState& state, int dedup) {
  TableStore& store = *state.store;
  LEXI_RETURN_IF_ERROR(store.SetIndex(dedup, kByWord));
  LEXI_RETURN_IF_ERROR(store.SeekEqual(dedup, {kSentinelWord}));
  if (store.AtEnd(dedup)) {
    WordRecRow last;
    LEXI_RETURN_IF_ERROR(store.MoveLast(dedup));
    if (!store.AtEnd(dedup) && !store.AtBeginning(dedup)) {
      LEXI_RETURN_IF_ERROR(ReadRow(store, dedup, &last));
    }
    last.Word.Set(kSentinelWord);
    last.DocNum = state.max_doc_num;
    state.word_row = last;
    return InsertRow(store, dedup, last);
  }
  LEXI_RETURN_IF_ERROR(ReadRow(store, dedup, &state.word_row));
  // Sentinels beyond the first (left by an older database) are removed.
  LEXI_RETURN_IF_ERROR(store.MoveNext(dedup));
  WordRecRow extra;
  while (!store.AtEnd(dedup)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, dedup, &extra));
    if (extra.Word.Raw() != kSentinelWord) break;
    LEXI_RETURN_IF_ERROR(store.DeleteRow(dedup));
    LEXI_RETURN_IF_ERROR(store.MoveNext(dedup));
  }
  if (state.word_row.DocNum == state.max_doc_num) return Status::Ok();
  LEXI_RETURN_IF_ERROR(store.SeekEqual(dedup, {kSentinelWord}));
  state.word_row.DocNum = state.max_doc_num;
  return UpdateRow(store, dedup, state.word_row);
}

Status WriteListing(RunState& state, const RunFiles& files) {
  TableStore& store = *state.store;
  const int info = state.file_info;
  std::FILE* out = std::fopen(files.listing.c_str(), "wb");
  if (out == nullptr) return Status::Error("Cannot write the listing file " + files.listing);
  Status status = store.SetIndex(info, kByName);
  if (status.ok()) status = store.MoveFirst(info);
  while (status.ok() && !store.AtEnd(info)) {
    status = ReadRow(store, info, &state.info_row);
    if (!status.ok()) break;
    const std::string line = ListingLine(state.info_row);
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      status = Status::Error("Cannot write the listing file " + files.listing);
      break;
    }
    status = store.MoveNext(info);
  }
  if (std::fclose(out) != 0 && status.ok()) {
    status = Status::Error("Cannot write the listing file " + files.listing);
  }
  return status;
}

void PrintSummary(const RunState& state) {
  PrintLine(
      FormatUsing("\\      \\: Source documents ct: ####  Size in bytes: ###,###,###",
                  {TimeOfDay(), state.docs_indexed, static_cast<long long>(state.bytes_indexed)}));
  if (state.words_deleted > 0) {
    PrintLine("Number of previous words deleted: " + ConsoleNumber(int64_t{state.words_deleted}));
  }
}

// Copies every row of table `name` from `from_path` to a new table in `to_path` in the order of
// index `order` (insertion order when empty), then builds `indexes` on the copy.
Status CopyTable(const std::string& from_path, const std::string& to_path, const char* name,
                 const Layout& layout, const char* order,
                 const std::vector<std::pair<const char*, std::vector<std::string>>>& indexes) {
  TableStore store;
  int from = -1;
  int to = -1;
  LEXI_RETURN_IF_ERROR(store.OpenTable(from_path, name, layout, &from));
  LEXI_RETURN_IF_ERROR(store.OpenTable(to_path, name, layout, &to));
  if (order != nullptr) LEXI_RETURN_IF_ERROR(store.SetIndex(from, order));
  std::string image(layout.ImageSize(), '\0');
  LEXI_RETURN_IF_ERROR(store.MoveFirst(from));
  while (!store.AtEnd(from)) {
    LEXI_RETURN_IF_ERROR(store.ReadRow(from, image.data()));
    LEXI_RETURN_IF_ERROR(store.InsertRow(to, image.data()));
    LEXI_RETURN_IF_ERROR(store.MoveNext(from));
  }
  for (const auto& [index, key] : indexes) {
    LEXI_RETURN_IF_ERROR(store.CreateIndex(to, index, false, key));
  }
  return store.CloseAll();
}

// Copies the finished database (the scratch file) into a fresh file under the work name, which
// the work tables no longer need; the unpacked file is deleted.
Status Pack(const RunFiles& files) {
  PrintLine(TimeOfDay() + ": Packing ISAM file");
  LEXI_RETURN_IF_ERROR(RemoveIfPresent(files.work));
  LEXI_RETURN_IF_ERROR(CopyTable(files.scratch, files.work, kFileInfo, FileInfoLayout(), kByDoc,
                                 {{kByDoc, FileInfoByDocKey()}, {kByName, FileInfoByNameKey()}}));
  LEXI_RETURN_IF_ERROR(CopyTable(files.scratch, files.work, kWordRec, WordRecLayout(), kByDoc,
                                 {{kByWord, WordRecByWordKey()}, {kByDoc, WordRecByDocKey()}}));
  return TableStore::DeleteFile(files.scratch);
}

// Puts the finished database in place of the installed one in one atomic rename.
Status Install(const RunFiles& files, const std::string& finished) {
  Status status = TableStore::SyncFile(finished);
  if (status.ok()) status = TableStore::RenameAtomic(finished, files.installed);
  if (status.ok()) status = TableStore::SyncDirectoryOf(files.installed);
  if (!status.ok()) {
    return Status::Error("Could not install " + files.installed_dos + ": " + status.message());
  }
  SetFileAttr(files.installed_dos, 1);
  return Status::Ok();
}

}  // namespace

Status FinishDatabase(RunState& state) {
  TableStore& store = *state.store;
  RunFiles files;
  LEXI_RETURN_IF_ERROR(ResolveFiles(state, &files));

  Locate(11, 1);
  int32_t total = 0;
  LEXI_RETURN_IF_ERROR(store.RowCount(state.word_rec, &total));
  PrintLine(TimeOfDay() + ": Indexing" + ConsoleNumber(int64_t{total}) +
            "word/document records...");
  if (total == 0) {
    PrintLine("No records.");
    EndProgram(0);
  }

  // A new work word table gets only ByWord: its ByDoc would serve nothing, since the removals
  // below run on the deduplicated table and the work table is discarded.
  if (state.disposition == 'N') {
    LEXI_RETURN_IF_ERROR(store.CreateIndex(state.word_rec, kByWord, false, WordRecByWordKey()));
  }
  LEXI_RETURN_IF_ERROR(store.SetIndex(state.word_rec, kByWord));

  LEXI_RETURN_IF_ERROR(RemoveIfPresent(files.scratch));
  int dedup = -1;
  LEXI_RETURN_IF_ERROR(store.OpenTable(files.scratch, kWordRec, WordRecLayout(), &dedup));
  LEXI_RETURN_IF_ERROR(RemoveDuplicates(state, dedup, total));
  if (state.abort_requested) return Status::Ok();

  LEXI_RETURN_IF_ERROR(SettleGenerations(state, dedup));
  LEXI_RETURN_IF_ERROR(store.CloseTable(state.word_rec));
  state.word_rec = -1;
  LEXI_RETURN_IF_ERROR(UpdateSentinel(state, dedup));

  int32_t files_count = 0;
  LEXI_RETURN_IF_ERROR(store.RowCount(state.file_info, &files_count));
  PrintLine(TimeOfDay() + ": Indexing" + ConsoleNumber(int64_t{files_count}) + "file names...");
  LEXI_RETURN_IF_ERROR(WriteListing(state, files));
  PrintSummary(state);
  LEXI_RETURN_IF_ERROR(store.CloseAll());
  state.file_info = -1;

  // The finished database: the deduplicated words with the work FileInfo table beside them.
  LEXI_RETURN_IF_ERROR(CopyTable(files.work, files.scratch, kFileInfo, FileInfoLayout(), nullptr,
                                 {{kByDoc, FileInfoByDocKey()}, {kByName, FileInfoByNameKey()}}));
  std::string finished = files.scratch;
  if (state.settings->pack) {
    LEXI_RETURN_IF_ERROR(Pack(files));
    finished = files.work;
  }
  LEXI_RETURN_IF_ERROR(Install(files, finished));
  return RemoveIfPresent(files.work);
}

}  // namespace lexi

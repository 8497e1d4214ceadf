// The indexer's main flow, step by step from the banner to ": Done". Store failures end the
// program with the store's message and exit code 1; the installed database is never written
// here: an updating run copies it to the work file and works there.
#include "indexer/main_flow.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "common/console/console.h"
#include "common/console/console_helpers.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/text/number_format.h"
#include "common/fs/process.h"
#include "common/fs/randfile.h"
#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "indexer/control_file.h"
#include "indexer/core_lock.h"
#include "indexer/database_check.h"
#include "indexer/database_seal.h"
#include "indexer/finish.h"
#include "indexer/indexer_switches.h"
#include "indexer/run_state.h"

namespace lexi {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitNoDrive = 254;

// The run's state and its store live for the whole program, so that every way out (including
// the control-file errors that end the program) closes the tables and the trace file.
struct Run {
  IndexerSettings settings;
  RunState state;
  TableStore store;
};

Run& TheRun() {
  static Run* run = new Run();  // never destroyed: the end hook below closes what it holds
  return *run;
}

// The host paths of the work files of a run that holds its core name, in fixed storage for the
// signal cleanups; empty until then.
struct WorkFiles {
  pid_t owner = 0;  // the run's process, not a child of it that inherits the cleanups
  char work[4096] = {};
  char scratch[4096] = {};
  char listing[4096] = {};
};
WorkFiles g_work_files;

void SetWorkFile(char (&slot)[4096], const std::string& dos_name) {
  std::optional<std::string> host = HostPath(dos_name);
  if (host && host->size() < sizeof slot) std::memcpy(slot, host->c_str(), host->size() + 1);
}

// A run that failed or was ended by a signal leaves no work file behind: none of them can be
// used again. Async-signal-safe.
void RemoveWorkFiles() {
  if (getpid() != g_work_files.owner) return;
  for (const char* path : {g_work_files.work, g_work_files.scratch, g_work_files.listing}) {
    if (path[0] != '\0') unlink(path);
  }
}

void CloseRun() {
  Run& run = TheRun();
  (void)run.store.CloseAll();
  if (run.state.trace != nullptr) {
    std::fclose(run.state.trace);
    run.state.trace = nullptr;
  }
  // Held to the very end: the work files are closed.
  ReleaseCoreLock();
}

void Check(const Status& status) {
  if (status.ok()) return;
  PrintLineToEnd(status.message());
  (void)TheRun().store.CloseAll();
  RemoveWorkFiles();
  EndProgram(kExitFailure);
}

std::string HostOf(const std::string& dos_name) {
  std::optional<std::string> host = HostPath(dos_name);
  if (!host) {
    PrintLineToEnd("Could not resolve " + dos_name);
    EndProgram(kExitFailure);
  }
  return *host;
}

// Steps 5 and 6: the /T location when it can be written, else the first writable drive of the
// core name's drive, the current drive and C.
void ChooseTempDir(RunState& state) {
  std::string temp = state.settings->temp_dir;
  if (!temp.empty() && temp.back() != '\\') temp += '\\';
  if (!temp.empty()) {
    SetTempLocation(temp.size() > 3 ? temp.substr(0, temp.size() - 1) : temp);
    if (!ProbeWritable(temp + RANDFILE())) {
      PrintLineToEnd("Could not write to " + temp + ", resetting...");
      temp.clear();
      SetTempLocation("");
    }
  }
  if (temp.empty()) {
    const char letters[3] = {state.settings->core_name[0], CurrentDrive(), 'C'};
    for (char letter : letters) {
      const std::string root = std::string(1, letter) + ":\\";
      if (ProbeWritable(root + RANDFILE())) {
        temp = root;
        break;
      }
    }
  }
  if (temp.empty()) {
    PrintLineToEnd("Could not find an acceptable drive to write to.");
    SetExitCode(kExitNoDrive);
    EndProgram(kExitNoDrive);
  }
  state.temp_dir = temp;
}

// Takes the run's hold on its core name before any of its files is touched; a run that finds
// it held by another ends at once, having changed nothing.
void HoldCoreName(const std::string& core) {
  std::optional<std::string> host = HostPath(LockName(core));
  if (!host) return;  // no such directory: the work file cannot be made there either
  long holder = 0;
  switch (TakeCoreLock(*host, &holder)) {
    case LockResult::kHeld:
      break;
    case LockResult::kNoLock:
      return;
    case LockResult::kBusy:
      PrintLineToEnd(core + " is being indexed by another run" +
                (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                ".  Nothing was changed.");
      EndProgram(kExitFailure);
  }
  AddSignalCleanup(ReleaseCoreLock);
  g_work_files.owner = getpid();
  SetWorkFile(g_work_files.work, WorkName(core));
  SetWorkFile(g_work_files.scratch, ScratchName(core));
  SetWorkFile(g_work_files.listing, ListingWorkName(core));
  AddSignalCleanup(RemoveWorkFiles);
}

void RemoveOldFile(const std::string& dos_name) {
  if (!FileExists(dos_name)) return;
  SetFileAttr(dos_name, 0);
  (void)RemoveFile(dos_name);
}

// Before an /APPEND or /UPDATE run copies the installed database: it must be whole, or its
// damage would be carried forward into a database installed as if it were. A sealed file must
// match its seal (and open); an unsealed one passes the structural check. A damaged one stops
// the run before anything was changed, naming the file and the way to rebuild it.
void VerifyInstalled(const std::string& installed) {
  const std::string host = HostOf(installed);
  std::string detail;
  Status status = Status::Ok();
  switch (CheckSeal(host, &detail)) {
    case SealState::kIntact: {
      TableStore store;
      int table = -1;
      status = store.OpenTable(host, kFileInfo, FileInfoLayout(), &table, OpenMode::kReadOnly);
      if (status.ok()) {
        status = store.OpenTable(host, kWordRec, WordRecLayout(), &table, OpenMode::kReadOnly);
      }
      if (status.ok()) status = store.CloseAll();
      break;
    }
    case SealState::kDamaged:
      status = Status::Error(detail);
      break;
    case SealState::kUnsealed:
      status = CheckDatabaseApart(host, CheckLevel::kStructure);
      break;
  }
  if (status.ok()) return;
  PrintLineToEnd(status.message());
  PrintLineToEnd(installed + " is damaged.  Nothing was changed; /OVERWRITE rebuilds it.");
  EndProgram(kExitFailure);
}

// Step 9 for /APPEND and /UPDATE: the work file becomes a copy of the installed database. A copy
// that fails stops the run: working on a partial copy would install a damaged database.
void CopyInstalled(const std::string& installed, const std::string& work) {
  VerifyInstalled(installed);
  const int error = CopyFile(installed, work);
  if (error == 0) return;
  PrintLineToEnd("Could not copy " + installed + " to " + work + " (error " + std::to_string(error) +
            ").  Nothing was changed.");
  (void)RemoveFile(work);
  EndProgram(kExitFailure);
}

// The generation of an /UPDATE run: the opposite of the one stored in the first FileInfo row
// (insertion order); 1 for a database without rows.
int16_t UpdateGeneration(Run& run) {
  int table = -1;
  Check(run.store.OpenTable(run.state.work_path, kFileInfo, FileInfoLayout(), &table));
  Check(run.store.MoveFirst(table));
  int16_t generation = 1;
  if (!run.store.AtEnd(table)) {
    FileInfoRow row;
    Check(ReadRow(run.store, table, &row));
    generation = static_cast<int16_t>(row.Processed == 0 ? 1 : 0);
  }
  Check(run.store.CloseTable(table));
  return generation;
}

void SettleDisposition(Run& run) {
  RunState& state = run.state;
  const std::string& core = run.settings.core_name;
  state.disposition = run.settings.disposition;
  if (!FileExists(InstalledName(core))) {
    state.disposition = Disposition::kNew;
    PrintLineToEnd("Output file disposition: None there");
    return;
  }
  switch (state.disposition) {
    case Disposition::kUpdate:
      CopyInstalled(InstalledName(core), WorkName(core));
      PrintLineToEnd("Output file disposition: /UPDATE");
      state.run_generation = UpdateGeneration(run);
      break;
    case Disposition::kAppend:
      CopyInstalled(InstalledName(core), WorkName(core));
      PrintLineToEnd("Output file disposition: /APPEND");
      break;
    case Disposition::kOverwrite:
      PrintLineToEnd("Output file disposition: /OVERWRITE");
      state.disposition = Disposition::kNew;
      break;
    case Disposition::kNew:
      PrintLineToEnd("Output ISAM files already exist.  Specify /OVERWRITE, /APPEND, or /UPDATE");
      EndProgram(0);
  }
}

// Step 10: the trace and dump files, in the directory that was current at start.
void OpenDebugFiles(Run& run, const std::string& start_host_dir) {
  if (run.settings.debug) {
    const std::string path = start_host_dir + "/LEXIMILL.DBG";
    run.state.trace = std::fopen(path.c_str(), "wb");
    if (run.state.trace == nullptr) Check(Status::Error("Could not write to " + path));
  }
  if (run.settings.dump) {
    const std::string path = start_host_dir + "/LEXIMILL.DMP";
    std::FILE* dump = std::fopen(path.c_str(), "wb");
    if (dump == nullptr) Check(Status::Error("Could not write to " + path));
    std::fclose(dump);
  }
}

// The highest document number of an existing database: its sentinel row, found by its exact key
// so that a real word beginning with code 255 is never taken for it, and never below the highest
// DocNum present in FileInfo.
int32_t HighestDocNum(Run& run) {
  TableStore& store = run.store;
  RunState& state = run.state;
  int32_t highest = 0;
  Check(store.SetIndex(state.word_rec, kByWord));
  Check(store.SeekEqual(state.word_rec, {kSentinelWord}));
  if (!store.AtEnd(state.word_rec)) {
    Check(ReadRow(store, state.word_rec, &state.word_row));
    if (state.word_row.Word.Raw() == kSentinelWord) highest = state.word_row.DocNum;
  }
  Check(store.SetIndex(state.file_info, kByDoc));
  Check(store.MoveLast(state.file_info));
  if (!store.AtEnd(state.file_info)) {
    FileInfoRow row;
    Check(ReadRow(store, state.file_info, &row));
    if (row.DocNum > highest) highest = row.DocNum;
  }
  return highest;
}

// Steps 11 and 12: the work tables, with the indexes the document reader needs.
void OpenWorkTables(Run& run) {
  TableStore& store = run.store;
  RunState& state = run.state;
  Check(store.OpenTable(state.work_path, kFileInfo, FileInfoLayout(), &state.file_info));
  Check(store.OpenTable(state.work_path, kWordRec, WordRecLayout(), &state.word_rec));
  if (state.disposition == Disposition::kNew) {
    state.max_doc_num = 0;
    Check(store.CreateIndex(state.file_info, kByDoc, false, FileInfoByDocKey()));
    Check(store.CreateIndex(state.file_info, kByName, false, FileInfoByNameKey()));
  } else {
    state.max_doc_num = HighestDocNum(run);
    Check(store.SetIndex(state.word_rec, kByDoc));
  }
  Check(store.SetIndex(state.file_info, kByName));
}

[[noreturn]] void EndRun(Run& run) {
  RunState& state = run.state;
  if (state.temp_dir[0] != state.start_drive[0]) ChangeDrive(state.start_drive);
  (void)ChangeDir(state.start_drive + ":" + state.start_dir);
  Check(run.store.CloseAll());
  PrintLineToEnd(TimeOfDay() + ": Done");
  EndProgram(0);
}

}  // namespace

void RunIndexer() {
  Run& run = TheRun();
  RunState& state = run.state;
  AtProgramEnd(CloseRun);
  char cwd[4096];
  const std::string start_host_dir = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";

  PrintBanner("LEXIMILL");
  MouseButtonCount() = MouseReset();
  ParseIndexerSwitches(&run.settings);

  state.settings = &run.settings;
  state.store = &run.store;
  state.spinner_pos = 1;
  state.run_generation = 0;
  ChooseTempDir(state);
  // Index builds and word runs that outgrow memory sort in the temporary directory just chosen.
  StoreOptions store_options;
  store_options.scratch_dir = TempDirectory();
  run.store = TableStore(store_options);
  state.word_runs_options.scratch_dir = store_options.scratch_dir;

  state.start_drive = std::string(1, CurrentDrive());
  state.start_dir = CurrentDir(state.start_drive);
  if (state.temp_dir[0] != state.start_drive[0]) ChangeDrive(state.temp_dir);

  const std::string& core = run.settings.core_name;
  HoldCoreName(core);
  RemoveOldFile(ScratchName(core));
  RemoveOldFile(WorkName(core));
  RemoveOldFile(ListingWorkName(core));
  state.work_path = HostOf(WorkName(core));
  SettleDisposition(run);
  OpenDebugFiles(run, start_host_dir);
  OpenWorkTables(run);

  state.docs_indexed = 0;
  RunOutcome outcome = run.settings.control_kind == 'F'
                           ? ReadDirectoryList(state, run.settings.control_file)
                           : ReadListFile(state, run.settings.control_file, run.settings.area);
  Check(outcome.status());
  if (outcome.stop() == RunStop::kNone) {
    outcome = FinishDatabase(state);
    Check(outcome.status());
  }
  // A stop with its message printed (a control-file error, too deep a tree, no records).
  if (outcome.stop() == RunStop::kEnd) EndProgram(0);
  EndRun(run);
}

}  // namespace lexi

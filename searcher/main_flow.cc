// The searcher's main flow, step by step from the banner to the end. Store failures end the
// program with the store's message (which names the file) and exit code 1.
#include "searcher/main_flow.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/console/console.h"
#include "common/console/console_helpers.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/fs/process.h"
#include "common/fs/randfile.h"
#include "common/text/number_format.h"
#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "searcher/requests.h"
#include "searcher/results.h"
#include "searcher/search_pass.h"
#include "searcher/searcher_switches.h"
#include "searcher/temp_tables.h"

namespace lexi {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitNoDrive = 254;
// Test knob: microseconds to pause after each word row scanned, so that a test can press Esc
// during a scan of a small index. Unset in normal use.
constexpr const char* kScanDelayVariable = "LEXISEEK_TEST_SCAN_DELAY_US";

// The run's state lives for the whole program, so that every way out closes the tables and the
// output file and removes the temporary tables.
struct Run {
  StartSettings start;
  TableStore store;
  SearchTables tables;
  ResultMenu menu;
  ResultContext results;
  std::string temp_drive;   // "X:\"
  std::string start_drive;  // one letter
  std::string start_dir;
};

Run& TheRun() {
  static Run* run = new Run();  // never destroyed: the end hook below closes what it holds
  return *run;
}

void CloseRun() {
  Run& run = TheRun();
  (void)run.store.CloseAll();
  if (run.start.output != nullptr) {
    std::fclose(run.start.output);
    run.start.output = nullptr;
  }
  RunDirectory::Remove();
}

void Check(const Status& status) {
  if (status.ok()) return;
  PrintLine(status.message());
  EndProgram(kExitFailure);
}

// The first of the current drive and C whose probe file can be created.
void ChooseTempDrive(Run& run) {
  const char letters[2] = {CurrentDrive(), 'C'};
  for (char letter : letters) {
    const std::string root = std::string(1, letter) + ":\\";
    if (ProbeWritable(root + RANDFILE())) {
      run.temp_drive = root;
      return;
    }
  }
  PrintLine("Could not find an acceptable drive to write to.");
  SetExitCode(kExitNoDrive);
  EndProgram(kExitNoDrive);
}

// A damaged database can end the program from a fault handler, which writes only its own
// message: what was printed before is sent on first.
void FlushPrinted() { std::fflush(stdout); }

void OpenDatabase(Run& run) {
  FlushPrinted();
  const SearcherSettings& s = run.start.settings;
  TableStore& store = run.store;
  const std::optional<std::string> host = HostPath(s.database);
  if (!host) {
    PrintLine("Could not find " + s.database);
    EndProgram(kExitFailure);
  }
  if (s.debug) PrintLine("DEBUG: Opening " + s.database + " (FileInfo)");
  Check(store.OpenTable(*host, kFileInfo, FileInfoLayout(), &run.tables.file_info,
                        OpenMode::kReadOnly));
  Check(store.SetIndex(run.tables.file_info, kByDoc));
  if (s.debug) PrintLine("DEBUG: Opening " + s.database + " (WordRec)");
  Check(store.OpenTable(*host, kWordRec, WordRecLayout(), &run.tables.word_rec,
                        OpenMode::kReadOnly));
  Check(store.SetIndex(run.tables.word_rec, kByWord));
}

// Asks for the next request until one holds a usable word. False after an empty answer.
bool AskAnotherSearch(Run& run) {
  SearchRequest& request = run.start.request;
  for (;;) {
    request.count = 0;
    PrintLine("LEXISEEK...  Another search?");
    if (!AskRequest(request, run.start.settings)) return false;
    if (request.count != 0) return true;
    PrintLine("No valid words to search for.");
    PauseSeconds(2);
  }
}

[[noreturn]] void EndRun(Run& run) {
  if (run.temp_drive[0] != run.start_drive[0]) ChangeDrive(run.start_drive);
  (void)ChangeDir(run.start_drive + ":" + run.start_dir);
  Check(run.store.CloseAll());
  RunDirectory::Remove();
  const SearcherSettings& s = run.start.settings;
  if (run.start.output != nullptr) {
    const bool closed = std::fclose(run.start.output) == 0;
    run.start.output = nullptr;
    if (!closed || run.results.output_failed) {
      PrintLine("Could not write to output file " + s.output_file);
      EndProgram(kExitFailure);
    }
  }
  if (s.HasOutputFile()) PrintLine(TimeOfDay() + ": Done");
  EndProgram(0);
}

}  // namespace

void RunSearcher() {
  Run& run = TheRun();
  AtProgramEnd(CloseRun);
  PrintBanner("LEXISEEK");
  ParseSearcherSwitches(&run.start);
  if (run.start.asked_and_quit) EndProgram(0);
  const SearcherSettings& settings = run.start.settings;

  ChooseTempDrive(run);
  run.start_drive = std::string(1, CurrentDrive());
  run.start_dir = CurrentDir(run.start_drive);
  if (run.temp_drive[0] != run.start_drive[0]) ChangeDrive(run.temp_drive);

  Check(RunDirectory::Create(TempDirectory()));
  SearchTables& tables = run.tables;
  tables.store = &run.store;
  tables.hits_path = RunDirectory::HitsPath();
  tables.wins_path = RunDirectory::WinsPath();
  if (const char* delay = std::getenv(kScanDelayVariable)) tables.scan_delay_us = std::atoi(delay);
  OpenDatabase(run);

  ResultContext& results = run.results;
  results.settings = &settings;
  results.format = &run.start.format;
  results.output = run.start.output;
  results.menu = &run.menu;
  results.store = &run.store;
  results.file_info = tables.file_info;
  run.menu.longest_line = 0;

  for (;;) {
    FlushPrinted();
    Check(RunSearch(tables, settings, run.start.request, results));
    if (settings.words_on_command_line || !AskAnotherSearch(run)) break;
    Check(CloseTempTables(tables));
  }
  EndRun(run);
}

}  // namespace lexi

// Finishing and installation: duplicate removal and its progress, /UPDATE removals, the sentinel,
// the listing file, the summary, packing, "No records." and failures during installation.
#include "indexer/finish.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/fs/process.h"
#include "tests/indexer/core_fixture.h"

namespace lexi {
namespace {

class FinishTest : public CoreFixture {
 protected:
  // Writes rows straight into the work tables of a new database run.
  void AddInfo(int32_t doc, const std::string& name) {
    FileInfoRow row;
    row.DocNum = doc;
    row.DirName.Set("C:\\WORK\\DOCS\\");
    row.FileName.Set(name);
    row.SplitItem = 1;
    ASSERT_TRUE(InsertRow(*store_, state_.file_info, row).ok());
    if (doc > state_.max_doc_num) state_.max_doc_num = doc;
  }
  void AddWord(const std::string& word, int16_t count, int32_t doc, int16_t item = 1) {
    WordRecRow row;
    row.Word.Set(word);
    row.WordCt = count;
    row.DocNum = doc;
    row.SplitItem = item;
    ASSERT_TRUE(InsertRow(*store_, state_.word_rec, row).ok());
  }

  int Sentinels(const std::vector<WordRecRow>& rows, int32_t* doc = nullptr) {
    int n = 0;
    for (const WordRecRow& r : rows) {
      if (r.Word.Raw() == kSentinelWord) {
        ++n;
        if (doc != nullptr) *doc = r.DocNum;
      }
    }
    return n;
  }

  bool Lists(const std::string& needle) { return PrintedText().find(needle) != std::string::npos; }

  Status FinishWithFault(Disposition disposition, bool pack, StoreFaults::Kind kind, int n);
  void RestoreInstalled(const std::string& bytes, const std::string& listing_path,
                        const std::string& listing);
};

TEST_F(FinishTest, DuplicateRemovalKeepsTheFirstRowOfEachKey) {
  StartRun(kNew);
  AddInfo(1, "A.TXT");
  AddInfo(2, "B.TXT");
  AddWord("ALPHA", 5, 1);
  AddWord("BETA", 1, 1);
  AddWord("ALPHA", 2, 1);
  AddWord("ALPHA", 7, 1, 2);
  AddWord("ALPHA", 3, 2);
  AddWord("ALPHA", 9, 1);
  ASSERT_TRUE(Finish().ok());
  std::vector<WordRecRow> rows = WordRows(Installed());
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(CountOf(rows, "ALPHA", 1, 1), 5);
  EXPECT_EQ(CountOf(rows, "ALPHA", 1, 2), 7);
  EXPECT_EQ(CountOf(rows, "ALPHA", 2, 1), 3);
  int32_t doc = 0;
  EXPECT_EQ(Sentinels(rows, &doc), 1);
  EXPECT_EQ(doc, 2);
  EXPECT_EQ(rows.back().Word.Raw(), kSentinelWord);
  EXPECT_TRUE(Lists(": Indexing 6 word/document records...\n"));
  EXPECT_TRUE(Lists(": Indexing 2 file names...\n"));
  // The finished database carries all four indexes.
  EXPECT_EQ(WordRows(Installed(), kByDoc).size(), 5u);
  EXPECT_EQ(InfoRows(Installed(), kByName).size(), 2u);
  EXPECT_EQ(InfoRows(Installed(), kByDoc).size(), 2u);
  // Installed read-only; no work or scratch file remains.
  struct stat st;
  ASSERT_EQ(stat(Installed().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_FALSE(std::filesystem::exists(state_.work_path));
  EXPECT_FALSE(std::filesystem::exists(HostOf(ScratchName(settings_.core_name))));
}

TEST_F(FinishTest, WordFlushedPartwayKeepsTheCountOfItsFirstPortion) {
  std::string text = "AAAA AAAA\r\n";
  for (int i = 0; i < 450; ++i) {
    text += std::string(1, static_cast<char>('B' + i / 26 % 24)) + static_cast<char>('A' + i % 26) +
            "XY\r\n";
  }
  text += "AAAA AAAA AAAA\r\n";
  WriteFile("c/work/docs/a.txt", text);
  Run(kNew, {"A.TXT"});
  std::vector<WordRecRow> rows = WordRows(Installed());
  EXPECT_EQ(CountOf(rows, "AAAA"), 2);
  int n = 0;
  for (const WordRecRow& r : rows) n += r.Word.Get() == "AAAA" ? 1 : 0;
  EXPECT_EQ(n, 1);
  EXPECT_EQ(rows.size(), 452u);  // AAAA, 450 others and the sentinel
  EXPECT_EQ(InfoRows(Installed()).at(0).WordCt, 455);
}

// On the screen the figures are redrawn every 250 rows and at the end. A redirected output,
// where each drawing is a line of its own, gets only the first drawing past each tenth of the
// rows, and the end unless it is the same.
TEST_F(FinishTest, ProgressFiguresEvery250RowsOnTheScreenAtTenthsWhenRedirected) {
  struct Case {
    bool redirected;
    int rows;
    std::vector<std::string> lines;  // the first without the time of day
  };
  const Case cases[] = {
      {false,
       1000,
       {": Removing dups... 25% Unique    250 of    250", " 50% Unique    500 of    500",
        " 75% Unique    750 of    750", "100% Unique   1000 of   1000",
        "100% Unique   1000 of   1000"}},
      {true,
       1000,
       {": Removing dups... 25% Unique    250 of    250", " 50% Unique    500 of    500",
        " 75% Unique    750 of    750", "100% Unique   1000 of   1000"}},
      {true,
       5100,
       {": Removing dups... 15% Unique    750 of    750", " 25% Unique   1250 of   1250",
        " 34% Unique   1750 of   1750", " 44% Unique   2250 of   2250",
        " 54% Unique   2750 of   2750", " 64% Unique   3250 of   3250",
        " 74% Unique   3750 of   3750", " 83% Unique   4250 of   4250",
        " 93% Unique   4750 of   4750", "100% Unique   5100 of   5100"}},
      {true, 200, {": Removing dups...100% Unique    200 of    200"}},
  };
  for (const Case& c : cases) {
    UseHeadlessConsole(c.redirected);
    StartRun(kNew);
    AddInfo(1, "A.TXT");
    for (int i = 0; i < c.rows; ++i) AddWord("W" + std::to_string(10000 + i), 1, 1, 1);
    ASSERT_TRUE(Finish().ok());
    std::vector<std::string> progress;
    for (const std::string& line : PrintedLines()) {
      if (line.find("Unique") == std::string::npos) continue;
      progress.push_back(progress.empty() ? line.substr(8) : line);
    }
    EXPECT_EQ(progress, c.lines) << c.rows << (c.redirected ? " redirected" : "");
    // On screen the figures stand at column 49 of the line of ": Removing dups...".
    const std::string last = c.lines.size() == 1 ? c.lines[0].substr(18) : c.lines.back();
    EXPECT_EQ(ScreenText(12).substr(8), ": Removing dups..." + std::string(22, ' ') + last);
  }
}

TEST_F(FinishTest, UpdateRemovesDocumentsNotSeen) {
  WriteFile("c/work/docs/a.txt", "alpha beta\r\n");
  WriteFile("c/work/docs/b.txt", "gamma delta epsilon\r\n");
  Run(kNew, {"A.TXT", "B.TXT"});

  const std::string trace_path = Host("c/work/trace.dbg");
  StartRun(kUpdate);
  state_.trace = std::fopen(trace_path.c_str(), "wb");
  ASSERT_TRUE(Index("A.TXT").ok());
  ASSERT_TRUE(Finish().ok());
  std::fclose(state_.trace);
  state_.trace = nullptr;

  std::vector<FileInfoRow> info = InfoRows(Installed());
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].FileName.Get(), "A.TXT");
  EXPECT_EQ(info[0].Processed, 1);
  std::vector<WordRecRow> words = WordRows(Installed());
  EXPECT_EQ(words.size(), 3u);
  EXPECT_EQ(CountOf(words, "GAMMA", 2), -1);
  int32_t doc = 0;
  EXPECT_EQ(Sentinels(words, &doc), 1);
  EXPECT_EQ(doc, 2);  // the number of the removed document is never issued again
  const std::string trace = ReadFile(trace_path);
  const std::string deleting = "DEBUG: Deleting references to 2 C:\\WORK\\DOCS\\B.TXT       \r\n";
  ASSERT_GE(trace.size(), deleting.size());
  EXPECT_EQ(trace.substr(trace.size() - deleting.size()), deleting);
  EXPECT_TRUE(Lists("Removing any files not accounted for this time...\n"));
  EXPECT_TRUE(Lists("\nNumber of previous words deleted:  3 \n"));

  // The next new document gets 3; an /APPEND run stamps every row with generation 0.
  WriteFile("c/work/docs/c.txt", "zeta\r\n");
  StartRun(kAppend);
  ASSERT_TRUE(Index("C.TXT").ok());
  ASSERT_TRUE(Finish().ok());
  info = InfoRows(Installed());
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[1].DocNum, 3);
  for (const FileInfoRow& r : info) EXPECT_EQ(r.Processed, 0);
}

TEST_F(FinishTest, DuplicatesOfAnUpdatedDatabaseAreRemovedInPlace) {
  WriteFile("c/work/docs/a.txt", "alpha beta\r\n");
  Run(kNew, {"A.TXT"});
  // A document whose list is flushed partway: AAAA is written twice, first with count 2.
  std::string text = "AAAA AAAA\r\n";
  for (int i = 0; i < 450; ++i) {
    text += std::string(1, static_cast<char>('B' + i / 26 % 24)) + static_cast<char>('A' + i % 26) +
            "XY\r\n";
  }
  text += "AAAA AAAA AAAA\r\n";
  WriteFile("c/work/docs/b.txt", text);
  StartRun(kUpdate);
  ASSERT_TRUE(Index("A.TXT").ok());
  ASSERT_TRUE(Index("B.TXT").ok());
  ASSERT_TRUE(Finish().ok());
  std::vector<WordRecRow> rows = WordRows(Installed());
  int n = 0;
  for (const WordRecRow& r : rows) n += r.Word.Get() == "AAAA" ? 1 : 0;
  EXPECT_EQ(n, 1);
  EXPECT_EQ(CountOf(rows, "AAAA", 2), 2);
  EXPECT_EQ(CountOf(rows, "ALPHA", 1), 1);
  EXPECT_EQ(rows.size(), 454u);  // ALPHA, BETA, AAAA, 450 others and the sentinel
  EXPECT_EQ(WordRows(Installed(), kByDoc).size(), 454u);
  // The figures count every row read, old ones included: 3 old, 452 new, one of them dropped.
  std::vector<std::string> progress;
  for (const std::string& line : PrintedLines()) {
    if (line.find("Unique") != std::string::npos) progress.push_back(line);
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "100% Unique    454 of    455");
  EXPECT_FALSE(std::filesystem::exists(state_.work_path));
  EXPECT_FALSE(std::filesystem::exists(HostOf(ScratchName(settings_.core_name))));
}

TEST_F(FinishTest, SentinelStaysSingleOverAppends) {
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  Run(kNew, {"A.TXT"});
  Run(kAppend, {"A.TXT"});
  Run(kAppend, {"A.TXT"});
  std::vector<WordRecRow> words = WordRows(Installed());
  int32_t doc = 0;
  EXPECT_EQ(Sentinels(words, &doc), 1);
  EXPECT_EQ(doc, 1);
  EXPECT_EQ(words.size(), 2u);
}

TEST_F(FinishTest, WordBeginningWithCode255IsNotTheSentinel) {
  settings_.word_chars += "\xFF";
  WriteFile("c/work/docs/a.txt", "\xFFZZZ alpha\r\n");
  Run(kNew, {"A.TXT"});
  WriteFile("c/work/docs/b.txt", "beta\r\n");
  StartRun(kAppend);
  state_.max_doc_num = 1;  // the main flow finds it by the sentinel's exact key as well
  ASSERT_TRUE(Index("B.TXT").ok());
  ASSERT_TRUE(Finish().ok());
  std::vector<WordRecRow> words = WordRows(Installed());
  int32_t doc = 0;
  EXPECT_EQ(Sentinels(words, &doc), 1);
  EXPECT_EQ(doc, 2);
  EXPECT_EQ(CountOf(words, "\xFFZZZ", 1), 1);
}

TEST_F(FinishTest, ListingFileAndSummary) {
  WriteFile("c/work/docs/b.txt", "beta \"quoted\"\r\n");
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  SetMtime("c/work/docs/a.txt", 1995, 9, 8, 7, 6, 0);
  SetMtime("c/work/docs/b.txt", 2004, 1, 2, 23, 59, 58);
  settings_.area = "MEMOS";
  StartRun(kNew);
  ASSERT_TRUE(Index("B.TXT", "Say \"hi\"").ok());
  ASSERT_TRUE(Index("A.TXT", "", kFileName).ok());
  ASSERT_TRUE(Finish().ok());
  EXPECT_EQ(ReadFile(HostOf(ListingName(settings_.core_name))),
            "2,\"C:\\WORK\\DOCS\\A.TXT\",\"95-09-08\",\"07:06\",7,1,\"MEMOS\",1,0,-1,\"A.TXT\"\r\n"
            "1,\"C:\\WORK\\DOCS\\B.TXT\",\"04-01-02\",\"23:59\",15,2,\"MEMOS\",1,0,-1,"
            "\"Say \"hi\"\"\r\n");
  std::vector<std::string> lines = PrintedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(8), ": Source documents ct:    2  Size in bytes:          22");
}

TEST_F(FinishTest, SummaryPrintsALargeByteTotalWhole) {
  StartRun(kNew);
  AddInfo(1, "A.TXT");
  AddWord("ALPHA", 1, 1);
  state_.docs_indexed = 1;
  state_.bytes_indexed = 5'000'000'000LL;
  ASSERT_TRUE(Finish().ok());
  EXPECT_TRUE(Lists("Size in bytes: %5,000,000,000\n")) << PrintedText();
}

TEST_F(FinishTest, PackedDatabaseHoldsTheSameRows) {
  WriteFile("c/work/docs/a.txt", "alpha beta gamma alpha\r\n");
  WriteFile("c/work/docs/b.txt", "delta alpha\r\n");
  Run(kNew, {"A.TXT", "B.TXT"});
  const std::vector<FileInfoRow> info = InfoRows(Installed());
  const std::vector<WordRecRow> words = WordRows(Installed());
  const std::vector<WordRecRow> by_doc = WordRows(Installed(), kByDoc);
  const std::vector<FileInfoRow> by_name = InfoRows(Installed(), kByName);

  settings_.core_name = "C:\\WORK\\PACKED";
  settings_.pack = true;
  Run(kNew, {"A.TXT", "B.TXT"});
  EXPECT_TRUE(Lists(": Packing ISAM file\n"));
  EXPECT_EQ(InfoRows(Installed()), info);
  EXPECT_EQ(WordRows(Installed()), words);
  EXPECT_EQ(WordRows(Installed(), kByDoc).size(), by_doc.size());
  EXPECT_EQ(InfoRows(Installed(), kByName), by_name);
  EXPECT_FALSE(std::filesystem::exists(state_.work_path));
  EXPECT_FALSE(std::filesystem::exists(HostOf(ScratchName(settings_.core_name))));
}

TEST_F(FinishTest, NoRecordsStopsTheRun) {
  StartRun(kNew);
  const RunOutcome outcome = Finish();
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEnd);
  EXPECT_TRUE(Lists(": Indexing 0 word/document records...\nNo records.\n"));
  EXPECT_FALSE(std::filesystem::exists(Installed()));
}

TEST_F(FinishTest, EscDuringDuplicateRemovalInstallsNothing) {
  StartRun(kNew);
  AddInfo(1, "A.TXT");
  AddWord("ALPHA", 1, 1);
  FeedKey(kKeyEsc);
  const RunOutcome outcome = Finish();
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEscape);
  EXPECT_TRUE(Lists("Escape pressed.  Aborting...\n"));
  EXPECT_FALSE(std::filesystem::exists(Installed()));
}

// One finishing run of `disposition` over the installed database (word rows in sorted runs for
// a new one, as the program gathers them), with the fault armed just before finishing.
Status FinishTest::FinishWithFault(Disposition disposition, bool pack, StoreFaults::Kind kind,
                                   int n) {
  word_runs_options_.enabled = disposition == kNew;
  settings_.pack = pack;
  StartRun(disposition);
  if (disposition == kNew) {
    EXPECT_TRUE(Index("A.TXT").ok());
  }
  EXPECT_TRUE(Index("B.TXT").ok());  // /UPDATE: A.TXT, not seen, is removed
  if (n > 0) faults_.FailAt(kind, n);
  return Finish().status();
}

// Puts `bytes` back as the installed database, read-only as installation leaves it, and
// `listing` as the listing file.
void FinishTest::RestoreInstalled(const std::string& bytes, const std::string& listing_path,
                                  const std::string& listing) {
  std::filesystem::remove(Installed());
  std::ofstream(Installed(), std::ios::binary) << bytes;
  std::filesystem::permissions(Installed(), std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
  std::ofstream(listing_path, std::ios::binary | std::ios::trunc) << listing;
}

// Each operation of each kind that finishing makes fails in turn, n = 1, 2, ... until a run has
// fewer than n of that kind and installs, for a new database over the installed one and for
// /UPDATE, with and without /PACK. After every failure the installed database and the listing
// are the ones that were there, byte for byte, except when the failure came after the rename
// (the directory sync): then both are exactly those a run without faults installs, and the
// failure is still reported. A fault that fired in a run that reported success would be a
// failure lost. (About 180 finishing runs; a third of a second, a few seconds under ASan.)
TEST_F(FinishTest, FailedInstallationLeavesTheDatabaseAndTheListingAsTheyWere) {
  WriteFile("c/work/docs/a.txt", "alpha beta alpha\r\ngamma\r\n");
  WriteFile("c/work/docs/b.txt", "gamma delta\r\nepsilon beta\r\n");
  Run(kNew, {"A.TXT"});
  const std::string before = ReadFile(Installed());
  ASSERT_FALSE(before.empty());
  const std::string listing_path = HostOf(ListingName(settings_.core_name));
  const std::string listing_before = ReadFile(listing_path);
  ASSERT_FALSE(listing_before.empty());
  using Kind = StoreFaults::Kind;
  const std::pair<Kind, const char*> kinds[] = {
      {Kind::kWrite, "write"}, {Kind::kCommit, "commit"}, {Kind::kSync, "sync"},
      {Kind::kRename, "rename"}};
  int runs = 0;
  for (Disposition disposition : {kNew, kUpdate}) {
    for (bool pack : {false, true}) {
      // What a run without faults installs; it is the same file every time.
      ASSERT_TRUE(FinishWithFault(disposition, pack, Kind::kWrite, 0).ok());
      const std::string after = ReadFile(Installed());
      const std::string listing_after = ReadFile(listing_path);
      ASSERT_NE(after, before);
      ASSERT_NE(listing_after, listing_before);
      RestoreInstalled(before, listing_path, listing_before);
      int after_rename = 0;  // failures that left the new database installed
      for (const auto& [kind, name] : kinds) {
        SCOPED_TRACE(std::string(disposition == kNew ? "new" : "/UPDATE") +
                     (pack ? " /PACK " : " ") + name);
        int n = 1;
        for (;; ++n) {
          ASSERT_LT(n, 500) << "no run without this fault";
          SCOPED_TRACE(n);
          const Status status = FinishWithFault(disposition, pack, kind, n);
          ++runs;
          const std::string installed = ReadFile(Installed());
          const std::string listing = ReadFile(listing_path);
          if (status.ok()) {
            EXPECT_TRUE(faults_.Armed(kind)) << "the fault fired, yet the run succeeded";
            EXPECT_TRUE(installed == after);
            EXPECT_EQ(listing, listing_after);
            RestoreInstalled(before, listing_path, listing_before);
            break;
          }
          EXPECT_FALSE(faults_.Armed(kind)) << status.message();
          if (installed == before) {
            EXPECT_EQ(listing, listing_before);
            continue;
          }
          // Only the directory sync comes after the rename.
          EXPECT_TRUE(installed == after);
          EXPECT_EQ(listing, listing_after);
          EXPECT_EQ(kind, Kind::kSync);
          ++after_rename;
          EXPECT_NE(status.message().find("Could not install C:\\WORK\\DOCS.ISA"),
                    std::string::npos)
              << status.message();
          RestoreInstalled(before, listing_path, listing_before);
        }
        faults_.Clear();
        // Every kind has at least one operation in finishing: the loop met a failure.
        EXPECT_GT(n, 1);
      }
      EXPECT_EQ(after_rename, 1);
    }
  }
  EXPECT_GT(runs, 40);
}

}  // namespace
}  // namespace lexi

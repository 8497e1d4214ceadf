// The document reader: what is read and when, block and line reading, split items, descriptions,
// and the rows a document leaves in the work tables.
#include "indexer/document_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexer/read_ahead.h"
#include "tests/indexer/core_fixture.h"

namespace lexi {
namespace {

class DocumentReaderTest : public CoreFixture {
 protected:
  // A file of `count` lines "LINE n"; the lines in `splits` hold "#SPLIT" instead.
  static std::string SplitFile(int count, const std::vector<int>& splits) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
      bool split = false;
      for (int s : splits) split = split || s == n;
      text += split ? "#SPLIT\r\n" : "Line text\r\n";
    }
    return text;
  }

  struct Range {
    int16_t item;
    int32_t first;
    int32_t last;
    bool operator==(const Range&) const = default;
  };
  std::vector<Range> Ranges() {
    std::vector<Range> out;
    for (const FileInfoRow& r : WorkInfoRows())
      out.push_back({r.SplitItem, r.SplitLine1, r.SplitLine2});
    return out;
  }
};

TEST_F(DocumentReaderTest, TitleWeightCountsDescriptionWordsApart) {
  WriteFile("c/work/docs/a.txt", "alpha alpha\r\n");
  struct Case {
    int weight;
    int alpha;
    int beta;
  };
  for (const Case& c : {Case{3, 5, 3}, Case{0, 2, -1}}) {
    settings_.title_weight = c.weight;
    StartRun(kNew);
    ASSERT_TRUE(Index("A.TXT", "Alpha beta").ok());
    std::vector<WordRecRow> words = WorkWordRows();
    EXPECT_EQ(CountOf(words, "ALPHA"), c.alpha) << c.weight;
    EXPECT_EQ(CountOf(words, "BETA"), c.beta) << c.weight;
    std::vector<FileInfoRow> rows = WorkInfoRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].WordCt, 2);
    EXPECT_EQ(rows[0].FileDesc.Get(), "Alpha beta");
    EXPECT_EQ(rows[0].DocNum, 1);
    EXPECT_EQ(rows[0].SplitLine2, -1);
    EXPECT_EQ(rows[0].Size, 13);
    EXPECT_EQ(state_.docs_indexed, 1);
    EXPECT_EQ(state_.bytes_indexed, 13);
    (void)store_->CloseAll();
  }
}

TEST_F(DocumentReaderTest, RowHoldsFileFacts) {
  WriteFile("c/work/docs/a.txt", "one two three\n");
  SetMtime("c/work/docs/a.txt", 2003, 4, 5, 14, 7, 9);
  settings_.area = "AREA";
  StartRun(kNew);
  ASSERT_TRUE(Index("A.TXT", "", kFileName).ok());
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Date.Get(), "03-04-05");
  EXPECT_EQ(rows[0].Time.Get(), "14:07");
  EXPECT_EQ(rows[0].DirName.Get(), "C:\\WORK\\DOCS\\");
  EXPECT_EQ(rows[0].FileName.Get(), "A.TXT");
  EXPECT_EQ(rows[0].DirArea.Get(), "AREA");
  EXPECT_EQ(rows[0].FileDesc.Get(), "A.TXT");
  EXPECT_EQ(rows[0].WordCt, 3);
}

TEST_F(DocumentReaderTest, SplitItemsCoverTheirLines) {
  struct Case {
    std::vector<int> splits;
    std::vector<Range> ranges;
  };
  const std::vector<Case> cases = {
      {{1, 40, 90}, {{1, 1, 39}, {2, 40, 89}, {3, 90, 120}}},
      {{5}, {{1, 1, 4}, {2, 5, 120}}},
      {{}, {{1, 1, 120}}},
  };
  for (const Case& c : cases) {
    WriteFile("c/work/docs/s.txt", SplitFile(120, c.splits));
    StartRun(kNew);
    state_.entry.split = "#SPLIT";
    ASSERT_TRUE(Index("S.TXT", "Desc").ok());
    EXPECT_EQ(Ranges(), c.ranges);
    for (const FileInfoRow& r : WorkInfoRows()) {
      EXPECT_EQ(r.DocNum, 1);
      EXPECT_EQ(r.SplitDelim.Get(), "#SPLIT");
      EXPECT_EQ(r.Size, 120 * 11 - 3 * static_cast<int>(c.splits.size()));
    }
    // The description counts towards the first item only.
    std::vector<WordRecRow> words = WorkWordRows();
    EXPECT_EQ(CountOf(words, "DESC", 1, 1), 3);
    for (const WordRecRow& w : words) {
      if (w.Word.Get() == "DESC") {
        EXPECT_EQ(w.SplitItem, 1);
      }
    }
    (void)store_->CloseAll();
  }
}

TEST_F(DocumentReaderTest, FirstLineDescriptionsOfSplitItems) {
  WriteFile("c/work/docs/s.txt",
            "\r\nIntro line\r\nmore\r\n#CH One\r\ntext\r\n#CH\r\n\r\nSecond title\r\n");
  StartRun(kNew);
  state_.entry.split = "#CH";
  ASSERT_TRUE(Index("S.TXT", "ignored", kFirstLine).ok());
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].FileDesc.Get(), "Intro line");
  EXPECT_EQ(rows[1].FileDesc.Get(), " One");
  EXPECT_EQ(rows[2].FileDesc.Get(), "Second title");
  EXPECT_EQ(Ranges(), (std::vector<Range>{{1, 1, 3}, {2, 4, 5}, {3, 6, 8}}));
}

TEST_F(DocumentReaderTest, BlockReadingDescriptionFromFirstLine) {
  WriteFile("c/work/docs/a.txt", "First line here\nsecond\n");
  StartRun(kNew);
  ASSERT_TRUE(Index("A.TXT", "", kFirstLine).ok());
  EXPECT_EQ(WorkInfoRows().at(0).FileDesc.Get(), "First line here");
}

TEST_F(DocumentReaderTest, NotTextCountsOnlyTheDescription) {
  const std::vector<std::string> contents = {
      "one line without any end",
      std::string(2100, 'X') + "\r\nwords after\r\n",
  };
  for (const std::string& content : contents) {
    WriteFile("c/work/docs/b.bin", content);
    StartRun(kNew);
    ASSERT_TRUE(Index("B.BIN", "", kFirstLine).ok());
    std::vector<FileInfoRow> rows = WorkInfoRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FileDesc.Get(), "*");
    EXPECT_EQ(rows[0].WordCt, 0);
    EXPECT_TRUE(WorkWordRows().empty());
    (void)store_->CloseAll();
  }
  WriteFile("c/work/docs/b.bin", "one line without any end");
  StartRun(kNew);
  ASSERT_TRUE(Index("B.BIN", "Binary thing", kGiven).ok());
  std::vector<WordRecRow> words = WorkWordRows();
  EXPECT_EQ(words.size(), 2u);
  EXPECT_EQ(CountOf(words, "BINARY"), 3);
}

TEST_F(DocumentReaderTest, BlocksAreCutAfterALineEnd) {
  // About 40000 bytes in lines of every line-end kind; no word may be cut between blocks.
  const std::vector<std::string> ends = {"\r\n", "\r", "\n"};
  for (const std::string& end : ends) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "ABCDEFG HI" + end;
    WriteFile("c/work/docs/big.txt", text);
    StartRun(kNew);
    ASSERT_TRUE(Index("BIG.TXT").ok());
    std::vector<WordRecRow> words = WorkWordRows();
    ASSERT_EQ(words.size(), 1u) << end.size();
    EXPECT_EQ(words[0].Word.Get(), "ABCDEFG");
    EXPECT_EQ(words[0].WordCt, 4000);
    EXPECT_EQ(WorkInfoRows().at(0).WordCt, 4000);
    (void)store_->CloseAll();
  }
}

TEST_F(DocumentReaderTest, EmptyAndExcludedFilesGetNoRow) {
  WriteFile("c/work/docs/empty.txt", "");
  WriteFile("c/work/docs/skip.bak", "some words\r\n");
  StartRun(kNew);
  state_.entry.exclusions = {"*.BAK"};
  ASSERT_TRUE(Index("EMPTY.TXT").ok());
  ASSERT_TRUE(Index("SKIP.BAK").ok());
  ASSERT_TRUE(Index("MISSING.TXT").ok());
  EXPECT_TRUE(WorkInfoRows().empty());
  EXPECT_TRUE(WorkWordRows().empty());
  EXPECT_EQ(state_.docs_indexed, 0);
  EXPECT_EQ(state_.max_doc_num, 0);
}

TEST_F(DocumentReaderTest, ScreenLinesAndSpinner) {
  WriteFile("c/work/docs/a.txt", "alpha beta gamma\r\n");
  StartRun(kNew);
  ASSERT_TRUE(Index("A.TXT").ok());
  EXPECT_EQ(ScreenText(9).substr(0, 13), "Parsing    1 ");
  EXPECT_EQ(ScreenText(9).substr(15), "C:\\WORK\\DOCS\\A.TXT");
  EXPECT_EQ(ScreenChar(9, 14), 46);  // one block: the first position shown, then advanced
  EXPECT_EQ(ScreenAttr(9, 14), 12);
  EXPECT_EQ(state_.spinner_pos, 2);
  EXPECT_EQ(ScreenText(8).substr(8),
            ": C:\\WORK\\DOCS\\A.TXT" + std::string(23, ' ') + "Words     3  Total      3");
}

// The reader's lines are printed over whatever longer text was on their rows (a longer number
// printed whole with its "%", a message printed over a path): nothing of it is left.
TEST_F(DocumentReaderTest, LinesLeaveNothingOfLongerEarlierText) {
  WriteFile("c/work/docs/a.txt", "alpha beta gamma\r\n");
  StartRun(kNew);
  for (int row : {8, 9, 10}) PrintAt(std::string(80, 'x'), row, 1, 0x07);
  FeedKey(kKeyEsc);
  const RunOutcome outcome = Index("A.TXT");
  EXPECT_EQ(outcome.stop(), RunStop::kEscape);
  EXPECT_EQ(ScreenText(9), "Parsing    1 . C:\\WORK\\DOCS\\A.TXT");  // the spinner in column 14
  EXPECT_EQ(ScreenText(10), "Escape pressed.  Aborting...");
  ASSERT_TRUE(Index("A.TXT").ok());
  EXPECT_EQ(ScreenText(8).substr(8),
            ": C:\\WORK\\DOCS\\A.TXT" + std::string(23, ' ') + "Words     3  Total      3");
}

TEST_F(DocumentReaderTest, EscBeforeReadingAborts) {
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  StartRun(kNew);
  FeedKey(kKeyEsc);
  const RunOutcome outcome = Index("A.TXT");
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEscape);
  EXPECT_TRUE(WorkInfoRows().empty());
}

TEST_F(DocumentReaderTest, DebugTraceOfEachItem) {
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  const std::string trace_path = Host("c/work/trace.dbg");
  StartRun(kNew);
  state_.trace = std::fopen(trace_path.c_str(), "wb");
  ASSERT_TRUE(Index("A.TXT", "Desc").ok());
  std::fclose(state_.trace);
  state_.trace = nullptr;
  std::string got = ReadFile(trace_path);
  std::string expected = " 1            " + std::string(8, ' ') + "      " + "C:\\WORK\\DOCS\\" +
                         std::string(54, ' ') + "\r\n";
  EXPECT_EQ(got.substr(0, expected.size()), expected);
  EXPECT_NE(got.find("\r\n              A.TXT         "), std::string::npos);
  int lines = 0;
  for (std::size_t p = got.find("\r\n"); p != std::string::npos; p = got.find("\r\n", p + 1))
    ++lines;
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(ScreenText(15), "DEBUG:  Block     1  in file C:\\WORK\\DOCS\\A.TXT");
}

// A known document is read again exactly when its date, time or size changed.
TEST_F(DocumentReaderTest, UnchangedDocumentIsNotReadAndIsWrittenBack) {
  WriteFile("c/work/docs/a.txt", "alpha beta\r\n");
  SetMtime("c/work/docs/a.txt", 1999, 6, 1, 10, 0, 0);
  Run(kNew, {"A.TXT"});

  StartRun(kUpdate);
  ASSERT_EQ(state_.run_generation, 1);
  ASSERT_TRUE(Index("A.TXT", "New desc").ok());
  EXPECT_EQ(state_.docs_indexed, 0);
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Processed, 1);
  EXPECT_EQ(rows[0].FileDesc.Get(), "New desc");
  (void)store_->CloseAll();

  // An older date (the file was replaced by an older copy) is a change as well.
  WriteFile("c/work/docs/a.txt", "gamma delta\r\n");
  SetMtime("c/work/docs/a.txt", 1998, 6, 1, 10, 0, 0);
  StartRun(kAppend);
  ASSERT_TRUE(Index("A.TXT").ok());
  EXPECT_EQ(state_.docs_indexed, 1);
  EXPECT_EQ(state_.words_deleted, 2);  // ALPHA and BETA; the sentinel (DocNum 1) stays
  rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DocNum, 1);
  EXPECT_EQ(rows[0].Date.Get(), "98-06-01");
}

TEST_F(DocumentReaderTest, SplitDocumentReadAgainEndsWithExactlyItsNewItems) {
  WriteFile("c/work/docs/s.txt", SplitFile(30, {1, 10, 20}));
  StartRun(kNew);
  state_.entry.split = "#SPLIT";
  ASSERT_TRUE(Index("S.TXT").ok());
  ASSERT_TRUE(Finish().ok());

  WriteFile("c/work/docs/s.txt", SplitFile(31, {1, 10}));
  StartRun(kUpdate);
  state_.entry.split = "#SPLIT";
  ASSERT_TRUE(Index("S.TXT").ok());
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Ranges(), (std::vector<Range>{{1, 1, 9}, {2, 10, 31}}));
  for (const FileInfoRow& r : rows) {
    EXPECT_EQ(r.DocNum, 1);
    EXPECT_EQ(r.Processed, 1);
  }
  // The old words of all three items are gone; the new ones are there once per item.
  std::vector<WordRecRow> words = WorkWordRows();
  for (const WordRecRow& w : words) {
    if (w.Word.Raw() != kSentinelWord) {
      EXPECT_LE(w.SplitItem, 2);
    }
  }
  EXPECT_EQ(CountOf(words, "LINE", 1, 2), 21);
}

TEST_F(DocumentReaderTest, UnchangedSplitDocumentHasAllItemsWrittenBack) {
  WriteFile("c/work/docs/s.txt", SplitFile(30, {1, 10, 20}));
  StartRun(kNew);
  state_.entry.split = "#SPLIT";
  ASSERT_TRUE(Index("S.TXT").ok());
  ASSERT_TRUE(Finish().ok());

  settings_.area = "";
  StartRun(kUpdate);
  state_.entry.split = "#SPLIT";
  ASSERT_TRUE(Index("S.TXT").ok());
  EXPECT_EQ(state_.docs_indexed, 0);
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 3u);
  for (const FileInfoRow& r : rows) EXPECT_EQ(r.Processed, 1) << r.SplitItem;
  EXPECT_EQ(Ranges(), (std::vector<Range>{{1, 1, 9}, {2, 10, 19}, {3, 20, 30}}));
}

TEST_F(DocumentReaderTest, ChangedDocumentMetTwiceInNewDatabaseLosesItsEarlierWords) {
  WriteFile("c/work/docs/a.txt", "alpha beta\r\n");
  StartRun(kNew);
  ASSERT_TRUE(Index("A.TXT").ok());
  WriteFile("c/work/docs/a.txt", "gamma delta epsilon\r\n");
  SetMtime("c/work/docs/a.txt", 2001, 1, 1, 1, 1, 0);
  ASSERT_TRUE(Index("A.TXT").ok());
  std::vector<WordRecRow> words = WorkWordRows();
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(CountOf(words, "ALPHA"), -1);
  EXPECT_EQ(CountOf(words, "GAMMA"), 1);
  ASSERT_EQ(WorkInfoRows().size(), 1u);
  EXPECT_EQ(state_.max_doc_num, 1);
  EXPECT_EQ(state_.words_deleted, 2);

  // Met a third time unchanged: not read again.
  ASSERT_TRUE(Index("A.TXT").ok());
  EXPECT_EQ(state_.docs_indexed, 2);
  EXPECT_EQ(WorkWordRows().size(), 3u);
}

// A directory longer than DirName holds is not indexed: a cut one would name no file and could
// take another directory's rows. Its file is counted and, with /DEBUG, traced by its host path.
TEST_F(DocumentReaderTest, FileInATooLongDirectoryIsNotIndexedButCounted) {
  std::string host = "c/work";
  std::string dos = "C:\\WORK\\";
  for (int i = 0; i < 7; ++i) {
    host += "/deepdir" + std::to_string(i);
    dos += "DEEPDIR" + std::to_string(i) + "\\";
    MakeDir(host);
  }
  ASSERT_EQ(dos.size(), 71u);
  WriteFile(host + "/a.txt", "alpha\r\n");
  WriteFile(host + "/empty.txt", "");
  StartRun(kNew);
  state_.trace = std::tmpfile();
  for (const char* name : {"A.TXT", "EMPTY.TXT", "MISSING.TXT"}) {
    ASSERT_TRUE(Index(name, "", kGiven, dos).ok());
  }
  EXPECT_TRUE(WorkInfoRows().empty());
  EXPECT_EQ(state_.docs_indexed, 0);
  EXPECT_EQ(state_.paths_too_long, 1);
  std::rewind(state_.trace);
  char text[512] = {};
  ASSERT_NE(std::fgets(text, sizeof text, state_.trace), nullptr);
  EXPECT_EQ(std::string(text), "DEBUG: Not indexed, path too long: " + Host(host) + "/a.txt\r\n");
}

TEST_F(DocumentReaderTest, FileThatCannotBeOpenedIsNotRead) {
  WriteFile("c/work/docs/known.txt", "alpha beta\r\n");
  StartRun(kNew);
  ASSERT_TRUE(Index("KNOWN.TXT").ok());
  const std::vector<FileInfoRow> before = WorkInfoRows();
  ASSERT_EQ(before.size(), 1u);
  WriteFile("c/work/docs/known.txt", "gamma\r\n");
  SetMtime("c/work/docs/known.txt", 2030, 1, 2, 3, 4, 0);
  WriteFile("c/work/docs/new.txt", "delta\r\n");
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "C:\\WORK\\DOCS\\*.TXT", 0), 0);
  // Both go after the directory was listed.
  std::filesystem::remove(Host("c/work/docs/known.txt"));
  std::filesystem::remove(Host("c/work/docs/new.txt"));
  do {
    ASSERT_TRUE(
        IndexDocument(state_, "C:\\WORK\\DOCS\\", FoundName(record), kGiven, "", &record, "")
            .ok());
  } while (FindNext(record) == 0);
  EXPECT_EQ(WorkInfoRows(), before);
  std::vector<WordRecRow> words = WorkWordRows();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(CountOf(words, "ALPHA"), 1);
  EXPECT_EQ(state_.docs_indexed, 1);
}

// A size beyond the 32-bit column is held at the largest value, not wrapped (3 GB would read
// negative, 4 GB + 100 as 100), for a file named directly and one found by the walker; met again
// unchanged, such a file is not read again. Its whole size counts in the byte total.
TEST_F(DocumentReaderTest, SizeOf2GBOrMoreIsHeldAtTheLargestValue) {
  const int64_t big = 3LL << 30;
  const int64_t huge = (4LL << 30) + 100;
  WriteFile("c/work/docs/big.dat", "");
  WriteFile("c/work/docs/huge.dat", "");
  std::filesystem::resize_file(Host("c/work/docs/big.dat"), big);  // sparse: zeros, not text
  std::filesystem::resize_file(Host("c/work/docs/huge.dat"), huge);
  StartRun(kNew);
  ASSERT_TRUE(Index("BIG.DAT").ok());
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "C:\\WORK\\DOCS\\*.DAT", 0), 0);
  do {
    ASSERT_TRUE(
        IndexDocument(state_, "C:\\WORK\\DOCS\\", FoundName(record), kGiven, "", &record, "")
            .ok());
  } while (FindNext(record) == 0);
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 2u);
  for (const FileInfoRow& row : rows) EXPECT_EQ(row.Size, INT32_MAX) << row.FileName.Get();
  EXPECT_EQ(state_.docs_indexed, 2);
  EXPECT_EQ(state_.bytes_indexed, big + huge);
}

TEST_F(DocumentReaderTest, FileFactsFromTheWalkersSearchRecord) {
  WriteFile("c/work/docs/w.txt", "walked words\r\n");
  SetMtime("c/work/docs/w.txt", 2010, 11, 12, 8, 9, 10);
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "C:\\WORK\\DOCS\\*.TXT", 0), 0);
  ASSERT_EQ(FoundName(record), "W.TXT");
  StartRun(kNew);
  ASSERT_TRUE(IndexDocument(state_, "C:\\WORK\\DOCS\\", "W.TXT", kGiven, "", &record, "").ok());
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Date.Get(), "10-11-12");
  EXPECT_EQ(rows[0].Time.Get(), "08:09");
  EXPECT_EQ(rows[0].Size, 14);
  EXPECT_EQ(rows[0].WordCt, 2);
}

// The documents of a directory search are read ahead by workers while the main thread writes the
// ones before them. What that gives must be what reading each document on the spot gives (as
// with /DEBUG, which is never read ahead): the same word rows in the same order, partial flushes
// included, the same FileInfo rows and the same screen lines. Every document after the first
// (the empty one aside) is taken from a worker.
TEST_F(DocumentReaderTest, ReadAheadGivesWhatReadingOnTheSpotGives) {
  std::string many;  // more than 450 distinct words: flushed partway, words met again later
  for (int i = 0; i < 700; ++i) {
    many += std::string(1, static_cast<char>('A' + i % 26)) +
            static_cast<char>('A' + i / 26 % 26) + "Q" + (i % 7 == 0 ? " again\r\n" : " ");
  }
  std::string blocks;  // several blocks, cut after their line ends
  for (int i = 0; i < 2500; ++i) blocks += "Block line " + std::to_string(i % 50) + " text\r\n";
  WriteFile("c/work/docs/a.txt", "Alpha beta gamma\r\nalpha delta\r\n");
  WriteFile("c/work/docs/b.txt", many);
  WriteFile("c/work/docs/c.txt", blocks);
  WriteFile("c/work/docs/d.bin", std::string(3000, 'x'));  // not text
  WriteFile("c/work/docs/e.txt", "");
  WriteFile("c/work/docs/f.txt", "Zeta eta theta\r\n");
  WriteFile("c/work/docs/g.txt", "Some words here again\r\n");

  struct Outcome {
    std::vector<WordRecRow> words;
    std::vector<FileInfoRow> infos;
    std::vector<std::string> lines;
    ReadAheadCounts counts;
  };
  auto run = [&](DescMode desc_mode, bool on_the_spot) {
    StartRun(kNew);
    if (on_the_spot) state_.trace = std::tmpfile();
    const std::size_t first_line = PrintedLines().size();
    SearchRecord record;
    EXPECT_EQ(FindFirst(record, "C:\\WORK\\DOCS\\*.*", 0), 0);
    do {
      EXPECT_TRUE(IndexDocument(state_, "C:\\WORK\\DOCS\\", FoundName(record), desc_mode,
                                "Some words here", &record, "")
                      .ok());
    } while (FindNext(record) == 0);
    Outcome out{WorkWordRows(), WorkInfoRows(), {}, state_.read_ahead};
    const std::vector<std::string> lines = PrintedLines();
    for (std::size_t i = first_line; i < lines.size(); ++i) {
      if (lines[i].rfind("DEBUG", 0) == 0) continue;
      // The time of day that begins a line may differ between the runs.
      out.lines.push_back(lines[i].size() > 8 && lines[i][2] == ':' ? lines[i].substr(8)
                                                                     : lines[i]);
    }
    if (state_.trace != nullptr) std::fclose(state_.trace);
    state_.trace = nullptr;
    return out;
  };
  for (DescMode desc_mode : {kGiven, kFileName, kFirstLine}) {
    const Outcome ahead = run(desc_mode, false);
    const Outcome spot = run(desc_mode, true);
    EXPECT_GT(ahead.words.size(), 700u) << static_cast<int>(desc_mode);
    EXPECT_EQ(ahead.words, spot.words) << static_cast<int>(desc_mode);
    EXPECT_EQ(ahead.infos, spot.infos) << static_cast<int>(desc_mode);
    EXPECT_EQ(ahead.lines, spot.lines) << static_cast<int>(desc_mode);
    EXPECT_EQ(ahead.infos.size(), 6u) << static_cast<int>(desc_mode);  // the empty file gets no row
    EXPECT_EQ(ahead.counts.taken, 5) << static_cast<int>(desc_mode);
    EXPECT_EQ(ahead.counts.dropped, 0) << static_cast<int>(desc_mode);
    EXPECT_EQ(spot.counts.taken, 0) << static_cast<int>(desc_mode);
  }
}

// An outcome is used only while it still tells what the document reader would find: a file
// changed after its worker read it, or a setting changed after the worker started, is read again
// on the spot, with what it holds now.
TEST_F(DocumentReaderTest, ReadAheadOutcomesOfChangedFilesOrSettingsAreDropped) {
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  WriteFile("c/work/docs/b.txt", "beta\r\n");
  WriteFile("c/work/docs/c.txt", "gamma\r\n");
  WriteFile("c/work/docs/d.txt", "tiny words everywhere\r\n");
  StartRun(kNew);
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "C:\\WORK\\DOCS\\*.TXT", 0), 0);
  auto index = [&] {
    return IndexDocument(state_, "C:\\WORK\\DOCS\\", FoundName(record), kGiven, "", &record, "");
  };
  ASSERT_TRUE(index().ok());  // A.TXT; B.TXT, C.TXT and D.TXT go to the workers
  ReadAheadSettle();
  WriteFile("c/work/docs/b.txt", "epsilon zeta\r\n");
  ASSERT_EQ(FindNext(record), 0);
  ASSERT_TRUE(index().ok());
  EXPECT_EQ(state_.read_ahead.dropped, 1);
  ASSERT_EQ(FindNext(record), 0);
  ASSERT_TRUE(index().ok());
  EXPECT_EQ(state_.read_ahead.taken, 1);
  settings_.min_word_length = 5;
  ASSERT_EQ(FindNext(record), 0);
  ASSERT_TRUE(index().ok());
  EXPECT_EQ(state_.read_ahead.taken, 1);
  EXPECT_EQ(state_.read_ahead.dropped, 2);

  std::vector<std::string> words;
  for (const WordRecRow& w : WorkWordRows()) words.push_back(w.Word.Get());
  EXPECT_EQ(words,
            (std::vector<std::string>{"ALPHA", "EPSILON", "ZETA", "GAMMA", "WORDS", "EVERYWHERE"}));
}

TEST_F(DocumentReaderTest, UnchangedDocumentFoundUnderAnotherAreaTakesTheNewArea) {
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  settings_.area = "ONE";
  Run(kNew, {"A.TXT"});
  settings_.area = "TWO";
  StartRun(kAppend);
  ASSERT_TRUE(Index("A.TXT").ok());
  EXPECT_EQ(state_.docs_indexed, 0);
  std::vector<FileInfoRow> rows = WorkInfoRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DirArea.Get(), "TWO");
  EXPECT_EQ(rows[0].DocNum, 1);
}

TEST_F(DocumentReaderTest, LineReadingTraceLine) {
  WriteFile("c/work/docs/s.txt", "#S one\r\ntwo\r\n");
  StartRun(kNew);
  const std::string trace_path = Host("c/work/trace.dbg");
  state_.trace = std::fopen(trace_path.c_str(), "wb");
  state_.entry.split = "#S";
  ASSERT_TRUE(Index("S.TXT").ok());
  EXPECT_EQ(ScreenText(15), "DEBUG:  Line      2  in file C:\\WORK\\DOCS\\S.TXT");
  EXPECT_EQ(Ranges(), (std::vector<Range>{{1, 1, 2}}));
}

}  // namespace
}  // namespace lexi

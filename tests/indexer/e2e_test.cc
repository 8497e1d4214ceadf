// End-to-end runs of leximill on small fixtures: output lines, exit codes, the listing file and
// the installed tables.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/xattr.h>

#include <cstring>
#include <random>

#include "indexer/database_check.h"
#include "tests/indexer/e2e_fixture.h"

namespace lexi {
namespace {

using Lines = std::vector<std::string>;

// Runs the indexer on documents and control files written into host directories that stand for DOS
// drives, then checks what it printed and what it left on disk. A typical case writes c/docs and
// c/IDX.CTL, calls Run with switches, and reads back the exit code, the listing IDX.PRN and the
// rows of IDX.ISA. Many cases run the program repeatedly on one core name, so what one run leaves
// is the next one's input and the order of Write and Run matters. Word rows read
// WORD:document:split item:count, and the <255> row carries the highest document number given out.
class Leximill : public LeximillFixture {};

// The two figures differ on purpose. Words is 5 because HELLO counts twice and the two-letter "of"
// is below the default minimum length. Total is 6 because it counts rows: AGAIN, HELLO, INDEXING
// and WORLD from the text, FILE and FIRST from the description.
TEST_F(Leximill, NewDatabase) {
  Write("c/docs/a.txt", "Hello world of indexing\r\nHello again\r\n");
  Write("c/IDX.CTL", "; one document\r\nC:\\DOCS\\A.TXT First file\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(
      r.lines,
      (Lines{"hh:mm:ss: LEXIMILL                                         Last revised "
             "09/08/95",
             "Core name   : /FC:\\IDX", "Control file: /CC:\\IDX.CTL /C=L /SKIP=;",
             "Output file disposition: None there", "Parsing    1   C:\\DOCS\\A.TXT",
             "hh:mm:ss: C:\\DOCS\\A.TXT                            Words     5  Total      6",
             "hh:mm:ss: Indexing 6 word/document records...",
             "hh:mm:ss: Removing dups...100% Unique      6 of      6",
             "hh:mm:ss: Indexing 1 file names...",
             "hh:mm:ss: Source documents ct:    1  Size in bytes:          38", "hh:mm:ss: Done"}));
  // The size of 38 bytes includes both line ends: 23 + 2 for the first line and 11 + 2 for the
  // second. A document that is not split is listed as item 1 with the line range 0 to -1.
  EXPECT_EQ(Read("c/IDX.PRN"),
            "1,\"C:\\DOCS\\A.TXT\",\"24-03-05\",\"10:20\",38,5,\"\",1,0,-1,\"First file\"\r\n");
  // Description words carry the default title weight of 3, so FILE and FIRST show 3 although each
  // occurs once. The sentinel row has no split item or count to show, just document number 1.
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"AGAIN:1:1:1", "FILE:1:1:3", "FIRST:1:1:3", "HELLO:1:1:2",
                                          "INDEXING:1:1:1", "WORLD:1:1:1", "<255>:1"}));
  struct stat st;
  ASSERT_EQ(stat(Host("c/IDX.ISA").c_str(), &st), 0);
  // None of the three write bits may be set: the database is installed read-only. Tests that
  // tamper with it have to chmod it first.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_FALSE(Exists("c/IDX.ISF"));
  EXPECT_FALSE(Exists("c/IDX.IS2"));
}

TEST_F(Leximill, ExistingDatabaseStopsAndOverwriteStartsAgain) {
  Write("c/docs/a.txt", "alpha beta gamma\r\n");
  Write("c/docs/b.txt", "delta epsilon\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string installed = Read("c/IDX.ISA");
  Write("c/IDX.ISF", "left by a killed run");
  Write("c/IDX.IS2", "left by a killed run");

  // With no disposition switch a finished database is a reason to stop, not an error: the exit
  // code is 0 and the message is the last line. The stale work files are still cleared before
  // that.
  RunResult again = Run({"/FIDX"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_FALSE(Exists("c/IDX.ISF"));  // old work files go first
  EXPECT_FALSE(Exists("c/IDX.IS2"));
  EXPECT_EQ(again.lines.back(),
            "Output ISAM files already exist.  Specify /OVERWRITE, /APPEND, or /UPDATE");
  EXPECT_EQ(Read("c/IDX.ISA"), installed);

  // The control file now names just one of the two documents, so a leftover row of the old
  // database would show up in the row count.
  Write("c/IDX.CTL", "C:\\DOCS\\B.TXT\r\n");
  RunResult over = Run({"/FIDX", "/OVERWRITE"});
  EXPECT_EQ(over.exit_code, 0) << over.output;
  EXPECT_TRUE(HasLine(over, "Output file disposition: /OVERWRITE"));
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA");
  ASSERT_EQ(rows.size(), 1u);
  // B.TXT was one of two documents before; starting over resets the numbering, so it gets 1. With
  // no description in the control file, the file name takes its place.
  EXPECT_EQ(rows[0].DocNum, 1);
  EXPECT_EQ(rows[0].FileName.Get(), "B.TXT");
  EXPECT_EQ(rows[0].FileDesc.Get(), "B.TXT");
  EXPECT_EQ(rows[0].Processed, 0);
}

TEST_F(Leximill, UpdateRemovesDroppedDocumentsAndNeverReusesTheirNumbers) {
  Write("c/docs/a.txt", "alpha beta\r\n");
  Write("c/docs/b.txt", "gamma delta epsilon\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\nC:\\DOCS\\B.TXT B\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);

  // Dropping B from the control file is what makes it unaccounted for. Its file still exists on
  // disk, so removal follows from the list and not from a missing file.
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  RunResult upd = Run({"/FIDX", "/UPDATE", "/DEBUG"});
  EXPECT_EQ(upd.exit_code, 0) << upd.output;
  EXPECT_TRUE(HasLine(upd, "Output file disposition: /UPDATE"));
  EXPECT_TRUE(HasLine(upd, "Removing any files not accounted for this time..."));
  // B had three word rows; its one-letter description gives no word.
  EXPECT_TRUE(HasLine(upd, "Number of previous words deleted:  3"));
  EXPECT_NE(Read("c/LEXIMILL.DBG").find("DEBUG: Deleting references to 2 C:\\DOCS\\B.TXT"),
            std::string::npos);
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA");
  ASSERT_EQ(rows.size(), 1u);
  // Processed is the generation mark. The first run stamps 0, this update stamps 1 on what it saw,
  // and the next one goes back to 0; a row still bearing the old mark after the pass belongs to a
  // dropped document.
  EXPECT_EQ(rows[0].Processed, 1);
  // The sentinel stays at 2 although document 1 is the only one left. That is how the number of
  // the deleted B is remembered and kept out of use.
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"ALPHA:1:1:1", "BETA:1:1:1", "<255>:2"}));

  Write("c/docs/c.txt", "zeta\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\nC:\\DOCS\\C.TXT C\r\n");
  RunResult third = Run({"/FIDX", "/UPDATE"});
  EXPECT_EQ(third.exit_code, 0) << third.output;
  rows = FileRows("c/IDX.ISA", kByDoc);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DocNum, 1);
  // C gets 3, one above the sentinel's 2, and not the free number 2. Rows are read by document
  // here so that the positions in the vector follow the numbers.
  EXPECT_EQ(rows[1].DocNum, 3);
  EXPECT_EQ(rows[0].Processed, 0);
  EXPECT_EQ(rows[1].Processed, 0);
}

TEST_F(Leximill, AppendTwiceKeepsOneSentinelAndSkipsUnchangedDocuments) {
  Write("c/docs/a.txt", "alpha beta\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string listing = Read("c/IDX.PRN");
  // Two rounds are needed: the first appends to a database from a fresh run, the second to one
  // that was itself the result of an append. A sentinel added without removing the old one would
  // show up as a second <255> row.
  for (int i = 0; i < 2; ++i) {
    RunResult r = Run({"/FIDX", "/APPEND"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(HasLine(r, "Output file disposition: /APPEND"));
    EXPECT_FALSE(HasLineStarting(r, "Parsing"));
    // An unchanged document is not parsed and does not count as a source document, hence zero
    // documents and zero bytes, while its rows and its line in the listing stay.
    EXPECT_TRUE(HasLine(r, "hh:mm:ss: Source documents ct:    0  Size in bytes:           0"));
  }
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"ALPHA:1:1:1", "BETA:1:1:1", "<255>:1"}));
  EXPECT_EQ(Read("c/IDX.PRN"), listing);

  // A changed document is read again and keeps its number.
  Write("c/docs/a.txt", "alpha omega\r\n", 6);
  RunResult r = Run({"/FIDX", "/APPEND"});
  EXPECT_TRUE(HasLineStarting(r, "Parsing    1   C:\\DOCS\\A.TXT"));
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"ALPHA:1:1:1", "OMEGA:1:1:1", "<255>:1"}));
  // Both old rows go, ALPHA as well as BETA, before the new text is stored. ALPHA is in the result
  // because it was read again, not because its row was spared.
  EXPECT_TRUE(HasLine(r, "Number of previous words deleted:  2"));
}

// Twelve lines with a delimiter at 1, 5 and 9 give three items of four lines each: 1 to 4, 5 to 8
// and 9 to 12. All three share document number 1 and differ in the split item.
TEST_F(Leximill, SplitItemsWithLineRangesAndFirstLineDescriptions) {
  std::string text;
  for (int line = 1; line <= 12; ++line) {
    if (line == 1 || line == 5 || line == 9) {
      text += "== Chapter" + std::to_string(line) + " title\r\n";
    } else {
      text += "body text line\r\n";
    }
  }
  Write("c/docs/book.txt", text);
  // The first "=" after /SPLIT belongs to the switch and the remaining "==" is the delimiter,
  // which the SplitDelim check below confirms. /L1 takes the description from the first line of
  // each item.
  Write("c/IDX.CTL", "C:\\DOCS\\BOOK.TXT /SPLIT=== /L1\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The size is that of the whole file in each row: 3 lines of 19 bytes plus 9 of 16 make 201. The
  // word count is per item: 2 in the heading and 3 in each of 3 body lines make 11. The
  // description begins with a blank because just the delimiter is cut from the heading.
  EXPECT_EQ(
      Read("c/IDX.PRN"),
      "1,\"C:\\DOCS\\BOOK.TXT\",\"24-03-05\",\"10:20\",201,11,\"\",1,1,4,\" Chapter1 title\"\r\n"
      "1,\"C:\\DOCS\\BOOK.TXT\",\"24-03-05\",\"10:20\",201,11,\"\",2,5,8,\" Chapter5 title\"\r\n"
      "1,\"C:\\DOCS\\BOOK.TXT\",\"24-03-05\",\"10:20\",201,11,\"\",3,9,12,\" Chapter9 title\"\r\n");
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA", kByDoc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].SplitDelim.Get(), "==");
}

TEST_F(Leximill, DescriptionsExclusionsAndSubdirectories) {
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/docs/readme.txt", "ignored\r\n");
  Write("c/docs/old/b.txt", "beta\r\n");
  Write("c/docs/old.txt/c.txt", "gamma\r\n");  // a directory whose name matches the pattern
  Write("c/notes/n.txt", "notes words\r\n");
  // The switches stand between the file specification and the description. /S descends into
  // subdirectories, /X leaves out one name, and /FN uses the file name, so "anything" must not
  // appear in the listing.
  Write("c/IDX.CTL",
        "C:\\DOCS\\*.TXT /S /XREADME.TXT Project notes\r\n"
        "C:\\NOTES\\N.TXT /FN anything\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The directory OLD.TXT matches *.TXT but must be entered, not indexed as a file, so document 3
  // is the file inside it. Numbers run on across control file entries: N.TXT from the second entry
  // is 4.
  EXPECT_EQ(
      Read("c/IDX.PRN"),
      "1,\"C:\\DOCS\\A.TXT\",\"24-03-05\",\"10:20\",7,1,\"\",1,0,-1,\"Project notes\"\r\n"
      "2,\"C:\\DOCS\\OLD\\B.TXT\",\"24-03-05\",\"10:20\",6,1,\"\",1,0,-1,\"Project notes\"\r\n"
      "3,\"C:\\DOCS\\OLD.TXT\\C.TXT\",\"24-03-05\",\"10:20\",7,1,\"\",1,0,-1,\"Project notes\"\r\n"
      "4,\"C:\\NOTES\\N.TXT\",\"24-03-05\",\"10:20\",13,2,\"\",1,0,-1,\"N.TXT\"\r\n");
  EXPECT_TRUE(HasLine(r, "hh:mm:ss: Checking...  C:\\DOCS\\OLD\\*.*"));

  // Same tree without /S and /X: README.TXT is no longer excluded, and neither subdirectory is
  // entered, including the one whose name matches the pattern.
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT\r\n");
  r = Run({"/FIDX", "/OVERWRITE"});
  EXPECT_EQ(FileRows("c/IDX.ISA").size(), 2u);  // A.TXT and README.TXT, no subdirectory
}

// Builds l1 to l11 under the entry's directory, one level more than allowed. The run gives up as a
// whole: TOP.TXT at the top was within reach, yet no database is installed. The exit code is 0 all
// the same, so a caller has to read the message.
TEST_F(Leximill, DepthLimit) {
  std::string dir = "c/deep";
  for (int level = 1; level <= 11; ++level) dir += "/l" + std::to_string(level);
  Write(dir + "/x.txt", "bottom\r\n");
  Write("c/deep/top.txt", "top\r\n");
  Write("c/IDX.CTL", "C:\\DEEP\\*.TXT /S\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.lines.back(), "Whoops.  Can only process directories up to  10  deep.");
  EXPECT_FALSE(Exists("c/IDX.ISA"));

  // Ten levels below the entry's directory are allowed.
  std::filesystem::remove_all(Host("c/deep/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/l11"));
  // The file sits in l10, exactly at the limit, so together with TOP.TXT two rows are expected.
  // This pins the boundary from the other side.
  Write("c/deep/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/y.txt", "bottom\r\n");
  r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(FileRows("c/IDX.ISA").size(), 2u);
}

// With /C=F the control file names list files, and each of those names the documents. The base
// name of the list file, without its extension, becomes the area of the documents in it.
TEST_F(Leximill, DirectoryOfDirectoriesGivesAreas) {
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/docs/b.txt", "beta\r\n");
  Write("c/lists/manuals.lst", "C:\\DOCS\\A.TXT Manual\r\n");
  Write("c/lists/memos.lst", "C:\\DOCS\\B.TXT Memo\r\n");
  // One list is given from the root of the drive and the other relative to the start directory.
  // Both have to resolve to C:\LISTS.
  Write("c/IDX.CTL", ";areas\r\n\\LISTS\\MANUALS.LST all manuals\r\nLISTS\\MEMOS.LST\r\n");
  RunResult r = Run({"/FIDX", "/C=F"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA", kByDoc);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DirArea.Get(), "MANUALS");
  EXPECT_EQ(rows[1].DirArea.Get(), "MEMOS");

  // An explicit /AREA replaces the area derived from the list name for both lists, and its value
  // is stored in capitals.
  r = Run({"/FIDX", "/C=F", "/OVERWRITE", "/AREA=shared"});
  rows = FileRows("c/IDX.ISA", kByDoc);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DirArea.Get(), "SHARED");
  EXPECT_EQ(rows[1].DirArea.Get(), "SHARED");
}

TEST_F(Leximill, TitleWeightAndMinimumWordLength) {
  Write("c/docs/a.txt", "Word word ab abcd abcde\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT word title\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  // WORD shows how the weight adds up: two occurrences in the text, counted without regard to
  // case, plus 3 for the one in the description make 5. AB is missing because the default minimum
  // length is 3.
  EXPECT_EQ(WordList("c/IDX.ISA"),
            (Lines{"ABCD:1:1:1", "ABCDE:1:1:1", "TITLE:1:1:3", "WORD:1:1:5", "<255>:1"}));
  // One switch and the complete word list it must lead to. Each case overwrites the database, so
  // no case depends on the one before.
  struct Case {
    const char* switches;
    Lines words;
  };
  // Weight 0 drops description words altogether: TITLE disappears and WORD falls to 2. /W1 gives
  // WORD 2 + 1 = 3. The digit switches set the shortest word kept, so /2 admits AB, while /5 keeps
  // just ABCDE and TITLE.
  const Case cases[] = {
      {"/W0", {"ABCD:1:1:1", "ABCDE:1:1:1", "WORD:1:1:2", "<255>:1"}},
      {"/2", {"AB:1:1:1", "ABCD:1:1:1", "ABCDE:1:1:1", "TITLE:1:1:3", "WORD:1:1:5", "<255>:1"}},
      {"/5", {"ABCDE:1:1:1", "TITLE:1:1:3", "<255>:1"}},
      {"/W1", {"ABCD:1:1:1", "ABCDE:1:1:1", "TITLE:1:1:1", "WORD:1:1:3", "<255>:1"}},
  };
  for (const Case& c : cases) {
    RunResult r = Run({"/FIDX", "/OVERWRITE", c.switches});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(WordList("c/IDX.ISA"), c.words) << c.switches;
  }
}

TEST_F(Leximill, AcceptAndSkipWithCodes) {
  Write("c/docs/a.txt", "e-mail x-ray\r\n");
  Write("c/IDX.CTL", "#comment line\r\nC:\\DOCS\\A.TXT *\r\n");
  // Both notations for character codes are used: &H2D is hexadecimal for 45, the hyphen, and \035
  // is decimal 35, the number sign. The leading zero does not make it octal.
  RunResult r = Run({"/FIDX", "/ACCEPT=&H2D", "/SKIP=\\035"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Control file: /CC:\\IDX.CTL /C=L /SKIP=#"));
  // Without the accepted hyphen these would fall apart into E, MAIL, X and RAY. The description
  // "*" stands for the file name A.TXT, which gives TXT with weight 3; the A is too short.
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"E-MAIL:1:1:1", "TXT:1:1:3", "X-RAY:1:1:1", "<255>:1"}));
}

TEST_F(Leximill, DuplicateRowsFromPartialFlushesAreRemoved) {
  // More distinct words than the word list holds, so it is flushed in portions and early words
  // that come again later are written twice.
  std::string text = "zebra\r\n";
  // Builds 600 distinct words by writing i in base 26, lowest digit first, between "w" and "x": 0
  // gives WAX, 1 gives WBX and 26 gives WABX. The size test in the loop condition forces one digit
  // for i = 0, which would otherwise give the two-letter "wx", below the minimum length.
  for (int i = 0; i < 600; ++i) {
    std::string w = "w";
    for (int n = i; n > 0 || w.size() == 1; n /= 26) w += static_cast<char>('a' + n % 26);
    text += w + "x\r\n";
  }
  // ZEBRA opens and closes the text, so its first row has already been flushed when it comes
  // again. This is what makes a duplicate certain to arise.
  text += "zebra\r\n";
  Write("c/docs/big.txt", text);
  Write("c/IDX.CTL", "C:\\DOCS\\BIG.TXT Big\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<WordRecRow> words = WordRows("c/IDX.ISA");
  // Comparing neighbours is enough because equal words stand next to each other in word order.
  for (std::size_t i = 1; i < words.size(); ++i) {
    EXPECT_FALSE(words[i].Word == words[i - 1].Word && words[i].DocNum == words[i - 1].DocNum &&
                 words[i].SplitItem == words[i - 1].SplitItem)
        << words[i].Word.Get();
  }
  EXPECT_EQ(words.size(), 603u);  // 600 words, ZEBRA, BIG and the sentinel
  // The progress figures go on the line of ": Removing dups..."; redirected, each drawing is
  // a line of its own. The last one reads 100% with more rows read than kept.
  std::string last;
  for (const std::string& line : r.lines) {
    if (line.find("% Unique") != std::string::npos) last = line;
  }
  // The figures fill a fixed width of 28 characters, as in "100% Unique      6 of      6". The
  // length is checked first because substr would otherwise start from a wrapped-around position
  // and throw.
  ASSERT_GE(last.size(), 28u) << r.output;
  const std::string figures = last.substr(last.size() - 28);
  // 602 rows are kept, one fewer than the 603 above because the sentinel is not part of this
  // count. The number from position 22 on is the rows read, which must be larger since duplicates
  // were dropped.
  EXPECT_EQ(figures.substr(0, 19), "100% Unique    602 ") << last;
  EXPECT_GT(std::stoi(figures.substr(22)), 602) << last;
}

TEST_F(Leximill, PackedDatabaseHoldsTheSameRows) {
  Write("c/docs/a.txt", "alpha beta\r\n");
  Write("c/docs/b.txt", "beta gamma\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const Lines unpacked = WordList("c/IDX.ISA");
  const std::string listing = Read("c/IDX.PRN");
  // The unpacked run before serves as the reference. Packing may change how the file is laid out
  // but neither the word rows nor the listing, and its work files have to be gone afterwards.
  RunResult r = Run({"/FIDX", "/OVERWRITE", "/PACK"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "hh:mm:ss: Packing ISAM file"));
  EXPECT_EQ(WordList("c/IDX.ISA"), unpacked);
  EXPECT_EQ(Read("c/IDX.PRN"), listing);
  EXPECT_FALSE(Exists("c/IDX.ISF"));
  EXPECT_FALSE(Exists("c/IDX.IS2"));
}

// An empty file and a missing one both yield nothing to index. That is reported in the last line
// and not through the exit code.
TEST_F(Leximill, NoRecordsInstallsNothing) {
  Write("c/docs/empty.txt", "");
  Write("c/IDX.CTL", "C:\\DOCS\\EMPTY.TXT\r\nC:\\DOCS\\MISSING.TXT\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.lines.back(), "No records.");
  EXPECT_FALSE(Exists("c/IDX.ISA"));
}

TEST_F(Leximill, SentinelIsFoundByItsOwnKey) {
  // With code 255 made a word character, a real word can sort after the sentinel row.
  Write("c/docs/a.txt", "\xFFquirk alpha\r\n");
  Write("c/docs/b.txt", "beta\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\nC:\\DOCS\\B.TXT B\r\n");
  ASSERT_EQ(Run({"/FIDX", "/ACCEPT=\\255"}).exit_code, 0);
  Write("c/docs/c.txt", "gamma\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\C.TXT C\r\n");
  // The switch is repeated because the sentinel's own character counts as a letter in this run
  // too.
  RunResult r = Run({"/FIDX", "/APPEND", "/ACCEPT=\\255"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA", kByDoc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].FileName.Get(), "C.TXT");
  // Taking the last row in word order for the sentinel would find document 1 and hand out 2, which
  // is B's number. Three shows that the right row was read.
  EXPECT_EQ(rows[2].DocNum, 3);
}

TEST_F(Leximill, DatabaseWithoutSentinelContinuesAfterItsHighestDocument) {
  {
    TableStore store;
    int info = -1, words = -1;
    ASSERT_TRUE(store.OpenTable(Host("c/IDX.ISA"), kFileInfo, FileInfoLayout(), &info).ok());
    ASSERT_TRUE(store.OpenTable(Host("c/IDX.ISA"), kWordRec, WordRecLayout(), &words).ok());
    // Both tables get the two indexes the program looks them up by. Just the sentinel row is left
    // out, so that its absence is what the run has to cope with.
    ASSERT_TRUE(store.CreateIndex(info, kByDoc, false, FileInfoByDocKey()).ok());
    ASSERT_TRUE(store.CreateIndex(info, kByName, false, FileInfoByNameKey()).ok());
    ASSERT_TRUE(store.CreateIndex(words, kByWord, false, WordRecByWordKey()).ok());
    ASSERT_TRUE(store.CreateIndex(words, kByDoc, false, WordRecByDocKey()).ok());
    FileInfoRow row;
    row.DocNum = 5;
    row.DirName.Set("C:\\OLD\\");
    row.FileName.Set("OLD.TXT");
    row.SplitItem = 1;
    row.SplitLine2 = -1;
    ASSERT_TRUE(InsertRow(store, info, row).ok());
    WordRecRow word;
    word.Word.Set("OLDWORD");
    word.WordCt = 1;
    word.DocNum = 5;
    word.SplitItem = 1;
    ASSERT_TRUE(InsertRow(store, words, word).ok());
    ASSERT_TRUE(store.CloseAll().ok());
  }
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  RunResult r = Run({"/FIDX", "/APPEND"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA", kByDoc);
  ASSERT_EQ(rows.size(), 2u);
  // With no sentinel to read, the highest document number in the table, 5, is the starting point.
  // The run also writes the missing sentinel, so later runs no longer need this fallback.
  EXPECT_EQ(rows[1].DocNum, 6);
  EXPECT_EQ(WordList("c/IDX.ISA").back(), "<255>:6");
}

TEST_F(Leximill, HiddenFilesAreIndexed) {
  Write("c/docs/a.txt", "alpha\r\n");
  // The leading dot marks a file as hidden on the host, yet the name still matches *.TXT and must
  // not be skipped.
  Write("c/docs/.notes.txt", "hidden words\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(FileRows("c/IDX.ISA").size(), 2u);
}

TEST_F(Leximill, UpdateOfADatabaseWithoutDocumentsUsesGenerationOne) {
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  // /UPDATE with nothing to update behaves like a first run: the disposition is "None there" and
  // the generation is 0.
  RunResult first = Run({"/FIDX", "/UPDATE"});
  ASSERT_EQ(first.exit_code, 0);
  EXPECT_TRUE(HasLine(first, "Output file disposition: None there"));
  EXPECT_EQ(FileRows("c/IDX.ISA")[0].Processed, 0);
  Write("c/IDX.CTL", "C:\\DOCS\\GONE.TXT\r\n");
  // A is not listed any more and GONE.TXT does not exist, so this update removes the last
  // document. Unlike a fresh run without records, it installs the now empty database, which the
  // next step builds on.
  ASSERT_EQ(Run({"/FIDX", "/UPDATE"}).exit_code, 0);
  EXPECT_TRUE(FileRows("c/IDX.ISA").empty());
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  RunResult r = Run({"/FIDX", "/UPDATE"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA");
  ASSERT_EQ(rows.size(), 1u);
  // An empty table has no row to take the previous generation from, and 1 is used. The document
  // number is 2 because the sentinel outlives the documents and still remembers 1.
  EXPECT_EQ(rows[0].Processed, 1);
  EXPECT_EQ(rows[0].DocNum, 2);
}

// A directory in the place of the work file makes the copy fail whatever the user's permissions
// are. A failure of this kind gives exit code 1, unlike the cases that just have nothing to do,
// and the installed file must come through byte for byte.
TEST_F(Leximill, FailedCopyOfTheInstalledDatabaseStopsTheRun) {
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string installed = Read("c/IDX.ISA");
  Mkdir("c/IDX.ISF");  // the work file cannot be created
  RunResult r = Run({"/FIDX", "/APPEND"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(HasLineStarting(r, "Could not copy C:\\IDX.ISA to C:\\IDX.ISF")) << r.output;
  EXPECT_FALSE(HasLine(r, "hh:mm:ss: Done"));
  EXPECT_EQ(Read("c/IDX.ISA"), installed);
}

TEST_F(Leximill, StoreFailureEndsWithItsMessage) {
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  // Content that is no database at all has to end the run through the store's error and must not
  // be replaced, even though /UPDATE was asked for.
  Write("c/IDX.ISA", std::string(5000, 'x'));  // not a database
  RunResult r = Run({"/FIDX", "/UPDATE"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_FALSE(HasLine(r, "hh:mm:ss: Done"));
  EXPECT_EQ(Read("c/IDX.ISA"), std::string(5000, 'x'));
}

TEST_F(Leximill, TraceAndDumpFilesInTheStartDirectory) {
  Write("c/docs/a.txt", "alpha\r\n");
  Write("c/work/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  // The second argument is the directory the program starts in. The core name has no path, so the
  // database, the trace and the dump all belong there and not in the root of C:.
  RunResult r = Run({"/FIDX", "/DEBUG", "/DUMP"}, "c/work");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Exists("c/work/IDX.ISA"));
  EXPECT_TRUE(Exists("c/work/LEXIMILL.DMP"));
  // /DUMP creates its file even when nothing is written to it, while the trace uses DOS line ends.
  EXPECT_EQ(Read("c/work/LEXIMILL.DMP"), "");
  const std::string trace = Read("c/work/LEXIMILL.DBG");
  EXPECT_NE(trace.find("C:\\DOCS\\"), std::string::npos);
  EXPECT_NE(trace.find("\r\n"), std::string::npos);
}

TEST_F(Leximill, WritableDriveSearch) {
  Write("d/docs/a.txt", "alpha\r\n");
  // There is no A.TXT in the root of D:, so the first entry finds nothing and the second gives the
  // single row. If C: were still current, neither relative name would be found.
  Write("d/IDX.CTL", "A.TXT A\r\nDOCS\\A.TXT B\r\n");
  // The core name's drive becomes current, so relative names in the list file are on D:.
  RunResult r = Run({"/FD:\\IDX", "/TD:\\NOWHERE"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Could not write to D:\\NOWHERE\\, resetting..."));
  std::vector<FileInfoRow> rows = FileRows("d/IDX.ISA");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DirName.Get(), "D:\\DOCS\\");

  // With TMPDIR pointing at a missing directory as well, no candidate is left and the run ends
  // with its own exit code, 254.
  RunResult none = Run({"/FD:\\IDX", "/OVERWRITE"}, "c", "TMPDIR=" + Host("missing"));
  EXPECT_EQ(none.exit_code, 254);
  EXPECT_EQ(none.lines.back(), "Could not find an acceptable drive to write to.");
}

TEST_F(Leximill, SettingsFromInitFileEnvironmentAndCommandLine) {
  Write("c/docs/a.txt", "ab abc abcd abcde\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT Title\r\n");
  // The file is shared between programs and divided into sections. /W9 stands under another
  // heading and must have no effect.
  Write("c/LEXISEEK.INI", "; shared settings\r\n[LEXISEEK]\r\n/W1 /2\r\n[OTHER]\r\n/W9\r\n");
  // The environment's /4 overrides the init file's /2; the command line's /W0 its /W1.
  RunResult r = Run({"/FIDX", "/W0"}, "c", "LEXISEEK=/4 /TOP=20");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Settings apply in the order init file, environment, command line, with the later one winning.
  // /4 leaves ABCD and ABCDE, and /W0 keeps TITLE out. /TOP=20 in the environment must not stop
  // the run.
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"ABCD:1:1:1", "ABCDE:1:1:1", "<255>:1"}));
  // /-I turns the init file off and this run gets no settings from the environment, so the
  // defaults are visible: minimum length 3 and title weight 3.
  r = Run({"/FIDX", "/OVERWRITE", "/-I"}, "c");
  EXPECT_EQ(WordList("c/IDX.ISA"),
            (Lines{"ABC:1:1:1", "ABCD:1:1:1", "ABCDE:1:1:1", "TITLE:1:1:3", "<255>:1"}));
}

TEST_F(Leximill, SwitchErrorsShowTheHelpScreen) {
  // A valid control file for IDX is in place, so the first two cases can fail on their switch
  // alone. The last case asks for a core name that has none.
  Write("c/IDX.CTL", "C:\\A.TXT\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"/FIDX", "/Q"}, "Invalid parameter \"/Q\""},
      {{"/FIDX", "/clist"}, "Invalid parameter \"/CLIST\""},
      {{"/PACK"}, "Required parameter missing; no core name specified"},
      {{"/FIDX.DAT"}, "Invalid corename.  Can specify up to 8 characters, no extension"},
      {{"/FOTHER"}, "Could not find control file C:\\OTHER.CTL"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 255) << c.message;
    // The help screen has 37 lines with the banner, and the error message adds one. It stands
    // between the banner and the syntax, so a reader sees it first; "Core name" must not appear
    // because the run has not started.
    ASSERT_GE(r.lines.size(), 38u) << r.output;
    EXPECT_EQ(r.lines[1], c.message);
    EXPECT_EQ(r.lines[2], "LEXIMILL  Command syntax:");
    EXPECT_EQ(r.lines.back(), "  /?&H gives you help with hexadecimal and decimal codes");
    EXPECT_FALSE(HasLineStarting(r, "Core name"));
  }
}

// When output goes to a file or pipe there is nobody to press a key, so the text has to come out
// in one piece without pauses. The exact line count catches a prompt between pages as well as a
// lost line.
TEST_F(Leximill, HelpScreenInFullWhenRedirected) {
  RunResult r = Run({"help"});
  EXPECT_EQ(r.exit_code, 255);
  ASSERT_EQ(r.lines.size(), 37u) << r.output;
  EXPECT_EQ(r.lines[1], "LEXIMILL  Command syntax:");
  EXPECT_EQ(r.lines[16], "  /AREA=string is the file area to allocate to this listing");
  EXPECT_EQ(r.lines[17], "  /OVERWRITE says to overwrite the corename ISAM if it's already there");
  EXPECT_EQ(r.lines[33], "     searches throughout your path for it; defaults to /ILEXIMILL.INI");
}

TEST_F(Leximill, CodeTableInFullWhenRedirected) {
  RunResult r = Run({"/?&H"});
  EXPECT_EQ(r.exit_code, 255);
  // Banner, five lines of introduction, two empty lines, three screens of 23 lines, the notes.
  ASSERT_EQ(r.lines.size(), 1u + 5 + 2 + 3 * 23 + 10) << r.output;
  EXPECT_EQ(r.lines[1],
            "The following table shows the hexadecimal and decimal codes for all characters");
  EXPECT_EQ(r.lines[8], "┌─────────────┬─────────────┬─────────────┬─────────────┬─────────────┐");
  EXPECT_EQ(r.lines[9], "│ dec  hex ch │ dec  hex ch │ dec  hex ch │ dec  hex ch │ dec  hex ch │");
  // The 19 counts bytes, not columns: each of the two frame characters takes 3 bytes in UTF-8, and
  // the 13 characters between them one each.
  EXPECT_EQ(r.lines[11].substr(0, 19), "│ \\000 &H00   │");
  EXPECT_EQ(r.lines[11].substr(r.lines[11].size() - 19), "│ \\080 &H50 P │");
  EXPECT_EQ(r.lines[r.lines.size() - 10], "Note:  Special codes:");
  EXPECT_EQ(r.lines.back(), "  Invisible space      \\255  &HFF");
}

TEST_F(Leximill, ControlFileErrorsEndTheRunWithoutInstalling) {
  Write("c/docs/a.txt", "alpha\r\n");
  // A control file, the switches to read it with, and the exact last lines the run must print.
  struct Case {
    std::string control;
    std::vector<std::string> args;
    Lines tail;
  };
  // In the first case the entry starts with a blank, which is what makes it invalid. The message
  // indents entries by two blanks, so it shows three there and two for Q:\X.LST.
  const Case cases[] = {
      {" C:\\DOCS\\A.TXT desc\r\n",
       {"/FIDX"},
       {"Invalid entry in directory file:", "   C:\\DOCS\\A.TXT desc",
        "Invalid input format for list file:", "   C:\\DOCS\\A.TXT desc",
        "Is typically to be:", "  filespec filedesc", "But can include optional parameters:",
        "  filespec [ /Xfilespec ]... [ /S ] [ /FN | /L1 ] [ /SPLIT=string ] desc"}},
      {"NOLIST.LST\r\n", {"/FIDX", "/C=F"}, {"Could not find NOLIST.LST"}},
      {"Q:\\X.LST\r\n",
       {"/FIDX", "/C=F"},
       {"Invalid entry in directory of directories:", "  Q:\\X.LST",
        "Format for /C=F is:", "  ;comments", "  dirspec [ comments ]"}},
  };
  for (const Case& c : cases) {
    Write("c/IDX.CTL", c.control);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // Guards the next statement: with fewer lines than expected, end() minus the tail's size would
    // lie before the start of the vector.
    ASSERT_GE(r.lines.size(), c.tail.size());
    EXPECT_EQ(Lines(r.lines.end() - static_cast<long>(c.tail.size()), r.lines.end()), c.tail)
        << r.output;
    EXPECT_FALSE(Exists("c/IDX.ISA"));
  }
}

// While a run holds its core name (here the test holds the lock, as a run would), a second run
// of any disposition ends at once with exit code 1 and changes none of the core name's files.
// Once the holder is gone, its lock file left behind blocks nothing.
TEST_F(Leximill, ASecondRunOnTheSameCoreNameTouchesNothing) {
  Write("c/docs/a.txt", "alpha beta\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  EXPECT_FALSE(Exists("c/IDX.LCK"));  // the holder removes it at its end
  // The document is changed so that a run which ignored the lock would have something to write. It
  // also gives the last run of this test its visible result, GAMMA in place of BETA.
  Write("c/docs/a.txt", "alpha gamma\r\n", 6);
  // The work files of the run that holds the name.
  Write("c/IDX.ISF", "work file of the other run");
  Write("c/IDX.IS2", "scratch file of the other run");
  Write("c/IDX.PRW", "listing of the other run");
  // The files a run could touch, read into a vector with the same indexes, so that each can be
  // compared after each disposition. The control file is included.
  const std::vector<std::string> files = {"c/IDX.ISA", "c/IDX.PRN", "c/IDX.ISF", "c/IDX.IS2",
                                          "c/IDX.PRW", "c/IDX.CTL"};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(Read(f));

  // flock ties the lock to this open file description, so the program's own open of the file meets
  // a conflict. The process number in the message comes from the file's content, here 4242, and
  // not from the kernel.
  const int lock = open(Host("c/IDX.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  ASSERT_EQ(write(lock, "4242\n", 5), 5);
  for (const char* disposition : {"/UPDATE", "/APPEND", "/OVERWRITE", "/-OVERWRITE"}) {
    RunResult r = Run({"/FIDX", disposition, "/DEBUG"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_EQ(r.lines.back(),
              "C:\\IDX is being indexed by another run (process 4242).  Nothing was changed.")
        << disposition;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(Read(files[i]), before[i]) << files[i] << " after " << disposition;
    }
    // The trace file must not be created either, which means the lock has to be taken before
    // /DEBUG opens anything. The lock file keeps its content too, or the next message would lack
    // the holder's number.
    EXPECT_FALSE(Exists("c/LEXIMILL.DBG"));
    EXPECT_EQ(Read("c/IDX.LCK"), "4242\n");
  }
  close(lock);  // the holder ends (or is killed): the kernel lets go of its lock

  // The lock file still exists with 4242 in it, but no lock is held on it, and that alone decides.
  // The run takes over the name, replaces the leftover work files and removes them at its end.
  RunResult r = Run({"/FIDX", "/UPDATE"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(WordList("c/IDX.ISA"), (Lines{"ALPHA:1:1:1", "GAMMA:1:1:1", "<255>:1"}));
  for (const char* left : {"c/IDX.LCK", "c/IDX.ISF", "c/IDX.IS2", "c/IDX.PRW"}) {
    EXPECT_FALSE(Exists(left)) << left;
  }
}

// A run ended by SIGINT while it writes the listing (after "Indexing ... file names...") leaves
// the database and the listing as they were; the next run installs both.
TEST_F(Leximill, InterruptedListingLeavesDatabaseAndListingAsTheyWere) {
  Write("c/docs/a.txt", "alpha beta\r\n");
  Write("c/docs/b.txt", "gamma\r\n");
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string database = Read("c/IDX.ISA");
  const std::string listing = Read("c/IDX.PRN");
  // A new document makes sure that a completed run would change both the database and the listing.
  // Without it, finding them unchanged would prove nothing.
  Write("c/docs/c.txt", "delta\r\n");
  for (const char* disposition : {"/UPDATE", "/OVERWRITE"}) {
    bool reached = false;
    // The signal is delivered when the program opens the work listing IDX.PRW, so the interruption
    // hits the same point on each run and does not depend on timing.
    RunResult r = RunSignalledAtOpen({"/FIDX", disposition}, "/IDX.PRW", SIGINT, &reached);
    if (!reached && r.exit_code == 122) GTEST_SKIP() << "ptrace is not allowed here";
    ASSERT_TRUE(reached) << r.output;
    // (The lines since the last flush of the redirected output die with the program.)
    EXPECT_EQ(r.exit_code, 130) << r.output;
    EXPECT_EQ(Read("c/IDX.ISA"), database) << disposition;
    EXPECT_EQ(Read("c/IDX.PRN"), listing) << disposition;
    EXPECT_FALSE(Exists("c/IDX.LCK"));
  }
  RunResult r = Run({"/FIDX", "/UPDATE"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(Read("c/IDX.PRN").find("C.TXT"), std::string::npos);
  EXPECT_FALSE(Exists("c/IDX.PRW"));
}

// A damaged installed database is never carried forward by /UPDATE or /APPEND. Sealed when it
// was installed, its damage is found before it is copied; without its seal (copied, or on a file
// system without extended attributes) the structural check finds it. The run ends with exit code
// 1, names the file and how to rebuild it, and leaves every file as it was. Damage that the
// structural check cannot see (in pages no table uses) may be carried forward only into a
// database that is whole.
TEST_F(Leximill, DamagedDatabaseIsNotCarriedForward) {
  // Gives 100 documents of 120 words each, ten to a line. Numbers such as 37 turn up in several
  // documents, so many words have rows for more than one of them. The amount matters: the database
  // must exceed 20 pages for the damage below to hit something.
  for (int d = 0; d < 100; ++d) {
    std::string text;
    for (int w = 0; w < 120; ++w) {
      text += "w" + std::to_string(d * 37 + w * 11) + "x" + (w % 10 == 9 ? "\r\n" : " ");
    }
    Write("c/docs/d" + std::to_string(d) + ".txt", text);
  }
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string pristine = Read("c/IDX.ISA");
  const std::string listing = Read("c/IDX.PRN");
  const std::string isa = Host("c/IDX.ISA");
  // getxattr does not add a terminating zero. The array is cleared so that strlen in install finds
  // the end of the seal.
  char seal[64] = {};
  ASSERT_GT(getxattr(isa.c_str(), "user.leximill.seal", seal, sizeof seal), 0);
  const std::size_t page = 4096;
  ASSERT_GT(pristine.size(), 20 * page);

  // Puts `bytes` in place of the installed database, with its seal or without.
  auto install = [&](const std::string& bytes, bool sealed) {
    chmod(isa.c_str(), 0644);
    {
      std::ofstream out(isa, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    if (sealed) {
      setxattr(isa.c_str(), "user.leximill.seal", seal, std::strlen(seal), 0);
    } else {
      removexattr(isa.c_str(), "user.leximill.seal");
    }
    chmod(isa.c_str(), 0444);
  };
  // Checks the full picture of a refusal: exit code 1, the finding with the host path in the line
  // before last, the advice in the last line, and database, listing and work files as they should
  // be. An ASSERT in here leaves just the lambda, so the test goes on with the next case.
  auto refused = [&](const RunResult& r, const std::string& bytes, const std::string& what) {
    EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.output;
    ASSERT_GE(r.lines.size(), 2u) << what;
    EXPECT_EQ(r.lines.back(), "C:\\IDX.ISA is damaged.  Nothing was changed; /OVERWRITE rebuilds it.")
        << what << "\n" << r.output;
    EXPECT_EQ(r.lines[r.lines.size() - 2].rfind("Database " + isa + " : ", 0), 0u)
        << what << "\n" << r.output;
    EXPECT_TRUE(Read("c/IDX.ISA") == bytes) << what;
    EXPECT_EQ(Read("c/IDX.PRN"), listing) << what;
    for (const char* left : {"c/IDX.ISF", "c/IDX.IS2", "c/IDX.PRW", "c/IDX.LCK"}) {
      EXPECT_FALSE(Exists(left)) << what << ": " << left;
    }
  };

  std::string flipped = pristine;
  // XOR with 0x20 flips exactly one bit, in the middle of the file.
  flipped[pristine.size() / 2 + 100] ^= 0x20;
  std::string junk_page = pristine;
  std::mt19937 random(5);
  // Overwrites page 10, bytes 40960 to 45055. The generator has a fixed seed, so the same junk
  // comes on each run.
  for (std::size_t i = 0; i < page; ++i) junk_page[10 * page + i] = static_cast<char>(random());
  struct Case {
    const char* what;
    std::string bytes;
    bool structural;  // found by the structural check as well
  };
  // The last two cases leave the size and the meta pages intact, so they are run with the seal
  // alone; without it, no refusal can be demanded of them.
  const Case cases[] = {
      {"truncated", pristine.substr(0, pristine.size() * 3 / 4), true},
      {"meta pages zeroed", std::string(2 * page, '\0') + pristine.substr(2 * page), true},
      {"a page of junk", junk_page, false},
      {"one bit flipped", flipped, false},
  };
  int runs = 0;
  for (const Case& c : cases) {
    for (bool sealed : {true, false}) {
      if (!sealed && !c.structural) continue;
      install(c.bytes, sealed);
      // Alternates the disposition from run to run, so both ways of carrying a database forward
      // are covered without doubling the number of runs.
      const char* disposition = ++runs % 2 ? "/UPDATE" : "/APPEND";
      refused(Run({"/FIDX", disposition}), c.bytes,
              std::string(c.what) + (sealed ? ", sealed, " : ", unsealed, ") + disposition);
    }
  }
  // Unsealed, pages of junk: refused, or (the pages were not in use) a whole database installed.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::string bytes = pristine;
    std::mt19937 pick(seed);
    // Starts at page 2 so that the meta pages stay intact and the check has to go into the tables.
    // About one page in six is replaced, and the seed fixes which ones, so a failing seed can be
    // repeated.
    for (std::size_t p = 2; p < pristine.size() / page; ++p) {
      if (pick() % 6 != 0) continue;
      for (std::size_t i = 0; i < page; ++i) bytes[p * page + i] = static_cast<char>(pick());
    }
    install(bytes, false);
    RunResult r = Run({"/FIDX", seed % 2 ? "/UPDATE" : "/APPEND"});
    // Success is acceptable just under the condition that the installed result passes the check
    // for a finished database. Any other outcome must be a complete refusal, not a failure
    // halfway.
    if (r.exit_code == 0) {
      EXPECT_TRUE(CheckDatabase(isa, CheckLevel::kFinished, nullptr).ok()) << "seed " << seed;
    } else {
      refused(r, bytes, "unsealed junk, seed " + std::to_string(seed));
    }
  }
  // /OVERWRITE rebuilds it.
  RunResult r = Run({"/FIDX", "/OVERWRITE"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(CheckDatabase(isa, CheckLevel::kFinished, nullptr).ok());
  EXPECT_EQ(Read("c/IDX.PRN"), listing);
}

// Files too deep for the index (a directory longer than DirName's 67 characters, a DOS path
// longer than 79) are not indexed and not dropped silently either: the summary counts them and
// the trace names each by its host path. What /X excludes, and empty files, do not count.
TEST_F(Leximill, PathsTooLongAreCountedAndTraced) {
  std::string host = "c/docs";
  std::vector<std::string> dirs;
  for (int k = 0; k <= 8; ++k) {
    host += "/deepdir" + std::to_string(k);
    dirs.push_back(host);
  }
  // C:\DOCS\ and nine characters a level: dirs[5] is 62 characters, [6] 71, [7] 80.
  Write("c/docs/a.txt", "alpha\r\n");
  Write(dirs[5] + "/f5.txt", "five\r\n");
  Write(dirs[6] + "/f6.txt", "six\r\n");
  Write(dirs[6] + "/skip6.txt", "excluded\r\n");
  Write(dirs[6] + "/empty6.txt", "");
  Write(dirs[6] + "/g6.dat", "named\r\n");
  Write(dirs[7] + "/f7.txt", "seven\r\n");
  Write(dirs[8] + "/f8.txt", "eight\r\n");
  std::string dos6 = "C:\\DOCS";
  for (int k = 0; k <= 6; ++k) dos6 += "\\DEEPDIR" + std::to_string(k);
  // The pattern does not match G6.DAT; a second entry names it directly. That way both a directory
  // search and a single named file lead to a path that is too long.
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT /S /XSKIP6.TXT\r\n" + dos6 + "\\G6.DAT\r\n");
  RunResult r = Run({"/FIDX", "/DEBUG"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The four are F6, F7, F8 and G6. SKIP6 is excluded and EMPTY6 has no content, so neither counts
  // although their directory is too long as well.
  EXPECT_TRUE(HasLine(r, "Files not indexed, path too long:  4 (named in the trace file)"))
      << r.output;
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FileName.Get(), "A.TXT");
  EXPECT_EQ(rows[1].FileName.Get(), "F5.TXT");
  const std::string trace = Read("c/LEXIMILL.DBG");
  for (const std::string& file : {dirs[6] + "/f6.txt", dirs[7] + "/f7.txt", dirs[8] + "/f8.txt",
                                  dirs[6] + "/g6.dat"}) {
    EXPECT_NE(trace.find("DEBUG: Not indexed, path too long: " + Host(file) + "\r\n"),
              std::string::npos)
        << file;
  }
  EXPECT_EQ(trace.find("skip6"), std::string::npos);
  EXPECT_EQ(trace.find("empty6"), std::string::npos);

  r = Run({"/FIDX", "/OVERWRITE"});
  EXPECT_TRUE(HasLine(r, "Files not indexed, path too long:  4 (/DEBUG names them)")) << r.output;
  // All of them too long: the count is said before "No records.".
  Write("c/IDX.CTL", dos6 + "\\*.* /S\r\n");
  r = Run({"/FIDX", "/OVERWRITE"});
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[r.lines.size() - 2], "Files not indexed, path too long:  5 (/DEBUG names them)");
  EXPECT_EQ(r.lines.back(), "No records.");
}

// A list entry may name a folder by its host path, as a Linux user types it: it is turned into
// the folder's DOS path (aliases included) before it is completed. "*" matches only names without
// an extension, "*.*" all. An entry whose drive or directory does not exist says so in one line.
TEST_F(Leximill, HostPathEntriesAndMissingDirectories) {
  Write("c/usr/share/common-licenses/GPL-3", "gnu general public license\r\n");
  Write("c/usr/share/common-licenses/Apache-2.0", "apache license\r\n");
  Write("c/usr/share/common-licenses/MIT.txt", "mit license\r\n");
  const std::string folder = Host("c/usr/share/common-licenses");
  // The entry mixes both styles: a host path with slashes, followed by DOS wildcards and switches.
  Write("c/IDX.CTL", folder + "/*.* /S Licenses\r\n");
  RunResult r = Run({"/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<FileInfoRow> rows = FileRows("c/IDX.ISA");
  ASSERT_EQ(rows.size(), 3u) << r.output;
  EXPECT_EQ(rows[0].FileName.Get(), "APACHE-2.0");
  EXPECT_EQ(rows[1].FileName.Get(), "GPL-3");
  EXPECT_EQ(rows[2].FileName.Get(), "MIT.TXT");
  const std::string dir = rows[0].DirName.Get();
  // The folder name has 15 characters and does not fit a DOS name, so the stored path carries a
  // generated alias. Just its beginning and the ending ~1 are checked, not the characters between.
  EXPECT_EQ(dir.rfind("C:\\USR\\SHARE\\CO", 0), 0u) << dir;  // an alias of common-licenses
  EXPECT_EQ(dir.substr(dir.size() - 3), "~1\\") << dir;
  EXPECT_EQ(rows[0].FileDesc.Get(), "Licenses");

  Write("c/IDX.CTL", folder + "/* Licenses\r\n");
  r = Run({"/FIDX", "/OVERWRITE"});
  rows = FileRows("c/IDX.ISA");
  ASSERT_EQ(rows.size(), 1u) << r.output;
  // GPL-3 is the one name without an extension; APACHE-2.0 counts as having the extension 0.
  EXPECT_EQ(rows[0].FileName.Get(), "GPL-3");

  // The DOS form with the long name cuts it to 8 characters, which names no folder.
  Write("c/IDX.CTL",
        "C:\\USR\\SHARE\\COMMON-LICENSES\\*.* /S Licenses\r\n"
        "Q:\\DOCS\\*.TXT\r\n" +
            Host("c/nope") + "/*.txt\r\n"
            "/nowhere/at/all/*.*\r\n");
  r = Run({"/FIDX", "/OVERWRITE"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Directory not found: C:\\USR\\SHARE\\COMMON-L\\*.*")) << r.output;
  EXPECT_TRUE(HasLine(r, "Drive not found: Q:\\DOCS\\*.TXT")) << r.output;
  // This directory was typed as a host path, so the message shows the DOS form and, in brackets,
  // the entry as it was written.
  EXPECT_TRUE(HasLine(r, "Directory not found: C:\\NOPE\\*.TXT (" + Host("c/nope") + "/*.txt)"))
      << r.output;
  EXPECT_TRUE(HasLine(r, "Not on any drive: /nowhere/at/all/*.*")) << r.output;
  EXPECT_EQ(r.lines.back(), "No records.");
}

}  // namespace
}  // namespace lexi

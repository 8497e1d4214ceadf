// Parsing of list-file lines: options, descriptions and the description-mode rule; the stops of
// reading a control file.
#include "indexer/control_file.h"

#include <gtest/gtest.h>

#include "indexer/walker.h"
#include "tests/indexer/core_fixture.h"

namespace lexi {
namespace {

TEST(ListLine, SkippedLines) {
  ListEntry entry;
  EXPECT_FALSE(ParseListLine("", ";", &entry));
  EXPECT_FALSE(ParseListLine("   ", ";", &entry));
  EXPECT_FALSE(ParseListLine(";C:\\A.TXT", ";", &entry));
  // Each character of the second argument marks a skipped line by itself; here the second of the
  // two applies.
  EXPECT_FALSE(ParseListLine("#x", ";#", &entry));
  // Without skip characters a ";" line is an entry.
  EXPECT_TRUE(ParseListLine(";C:\\A.TXT", "", &entry));
  EXPECT_EQ(entry.filespec, ";C:\\A.TXT");
}

TEST(ListLine, OptionsAndDescription) {
  ListEntry entry;
  // Option letters are accepted in either case, repeated /X options add up, and the excluded names
  // keep their spelling. Blanks around the description are dropped.
  ASSERT_TRUE(
      ParseListLine("C:\\DOCS\\*.TXT  /S /XREADME.TXT /xold.txt   Project notes  ", ";", &entry));
  EXPECT_EQ(entry.filespec, "C:\\DOCS\\*.TXT");
  EXPECT_TRUE(entry.state.subdirs);
  EXPECT_EQ(entry.state.exclusions, (std::vector<std::string>{"README.TXT", "old.txt"}));
  EXPECT_EQ(entry.state.desc_mode, DescMode::kGiven);
  EXPECT_EQ(entry.desc, "Project notes");
}

// The first word that is not an option starts the description, so a later /S no longer switches on
// subdirectories.
TEST(ListLine, OptionsAfterTheDescriptionAreText) {
  ListEntry entry;
  ASSERT_TRUE(ParseListLine("C:\\A.TXT Notes /S", ";", &entry));
  EXPECT_FALSE(entry.state.subdirs);
  EXPECT_EQ(entry.desc, "Notes /S");
}

TEST(ListLine, DescriptionModes) {
  struct Case {
    const char* line;
    DescMode mode;
    const char* split;
  };
  // &H0C stands for the single byte 12, and /SPLIT=== is the option followed by "==". A lone *
  // counts as no description. Of /FN and /L1 the later wins. A given text overrides the mode set
  // by /SPLIT but leaves the split string, whereas /fn holds even with a text.
  const Case cases[] = {
      {"C:\\A.TXT", DescMode::kFileName, ""},
      {"C:\\A.TXT *", DescMode::kFileName, ""},
      {"C:\\A.TXT /split=&H0C", DescMode::kFirstLine, "\x0C"},
      {"C:\\A.TXT /SPLIT=== *", DescMode::kFirstLine, "=="},
      {"C:\\A.TXT /fn Desc", DescMode::kFileName, ""},
      {"C:\\A.TXT /l1", DescMode::kFirstLine, ""},
      {"C:\\A.TXT /FN /L1", DescMode::kFirstLine, ""},
      {"C:\\A.TXT /SPLIT=X Given", DescMode::kGiven, "X"},
  };
  for (const Case& c : cases) {
    ListEntry entry;
    ASSERT_TRUE(ParseListLine(c.line, ";", &entry)) << c.line;
    EXPECT_EQ(entry.state.desc_mode, c.mode) << c.line;
    EXPECT_EQ(entry.state.split, c.split) << c.line;
  }
}

// The first blank ends the filespec, so a line that starts with one has none. The parser still
// accepts it; ReadListFile is what rejects such a line, as the stop tests show.
TEST(ListLine, LeadingBlankGivesAnEmptyFilespec) {
  ListEntry entry;
  ASSERT_TRUE(ParseListLine(" C:\\A.TXT desc", ";", &entry));
  EXPECT_EQ(entry.filespec, "");
  EXPECT_EQ(entry.desc, "C:\\A.TXT desc");
}

TEST(ListFileArea, BaseNameOfTheListFile) {
  // The directory and the extension are both removed; the cases below do without one or the other.
  EXPECT_EQ(AreaOfListFile("C:\\LISTS\\MANUALS.LST"), "MANUALS");
  EXPECT_EQ(AreaOfListFile("C:\\LISTS\\NOTES"), "NOTES");
  EXPECT_EQ(AreaOfListFile("NOTES.X"), "NOTES");
}

class ControlFileStops : public CoreFixture {
 protected:
  // Looks for the text anywhere in the output, so other messages around it do not matter.
  bool Printed(const std::string& text) { return PrintedText().find(text) != std::string::npos; }
};

// A control file that cannot be used stops the run after its message: the entries before the bad
// one are indexed, nothing after it is looked at, and the stop reaches the caller.
TEST_F(ControlFileStops, BadEntriesStopTheRunAfterTheirMessage) {
  WriteFile("c/work/docs/a.txt", "alpha\r\n");
  WriteFile("c/work/docs/b.txt", "beta\r\n");
  // The second line starts with a blank and so has an empty filespec. It stands between two good
  // entries to show where the run stops.
  WriteFile("c/work/docs.lst", "C:\\WORK\\DOCS\\A.TXT one\r\n desc\r\nC:\\WORK\\DOCS\\B.TXT\r\n");
  StartRun(kNew);
  RunOutcome outcome = ReadListFile(state_, "C:\\WORK\\DOCS.LST", "");
  // A stop is not an error: the outcome is ok and carries kEnd for the caller to act on.
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEnd);
  EXPECT_TRUE(Printed("Invalid input format for list file:\n   desc\n"));
  ASSERT_EQ(WorkInfoRows().size(), 1u);
  EXPECT_EQ(WorkInfoRows()[0].FileName.Get(), "A.TXT");
  (void)store_->CloseAll();

  StartRun(kNew);
  outcome = ReadListFile(state_, "C:\\WORK\\NONE.LST", "");
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEnd);
  EXPECT_TRUE(Printed("Could not find C:\\WORK\\NONE.LST\n"));
  (void)store_->CloseAll();

  // The first entry names a list that can be used, so its file is indexed before the second entry
  // stops the run.
  WriteFile("c/work/dirs.lst", "C:\\WORK\\DOCS.LST\r\nQ:\\X.LST\r\n");
  WriteFile("c/work/docs.lst", "C:\\WORK\\DOCS\\B.TXT\r\n");
  StartRun(kNew);
  outcome = ReadDirectoryList(state_, "C:\\WORK\\DIRS.LST");
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEnd);
  EXPECT_TRUE(Printed("Invalid entry in directory of directories: \n  Q:\\X.LST\n"));
  ASSERT_EQ(WorkInfoRows().size(), 1u);
  // The area comes from the name of the list file, DOCS.LST.
  EXPECT_EQ(WorkInfoRows()[0].DirArea.Get(), "DOCS");
}

TEST_F(ControlFileStops, TooDeepATreeStopsTheRun) {
  // The excessive depth is passed in directly, so no deep directory tree has to be created.
  StartRun(kNew);
  const RunOutcome outcome =
      WalkDirectory(state_, "C:\\WORK\\DOCS\\", "*.*", kGiven, "", kMaxWalkDepth + 1, "");
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.stop(), RunStop::kEnd);
  EXPECT_TRUE(Printed("Whoops.  Can only process directories up to  10  deep.\n"));
}

}  // namespace
}  // namespace lexi

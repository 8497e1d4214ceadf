// Parsing of list-file lines: options, descriptions and the description-mode rule.
#include "indexer/control_file.h"

#include <gtest/gtest.h>

namespace lexi {
namespace {

TEST(ListLine, SkippedLines) {
  ListEntry entry;
  EXPECT_FALSE(ParseListLine("", ";", &entry));
  EXPECT_FALSE(ParseListLine("   ", ";", &entry));
  EXPECT_FALSE(ParseListLine(";C:\\A.TXT", ";", &entry));
  EXPECT_FALSE(ParseListLine("#x", ";#", &entry));
  // Without skip characters a ";" line is an entry.
  EXPECT_TRUE(ParseListLine(";C:\\A.TXT", "", &entry));
  EXPECT_EQ(entry.filespec, ";C:\\A.TXT");
}

TEST(ListLine, OptionsAndDescription) {
  ListEntry entry;
  ASSERT_TRUE(
      ParseListLine("C:\\DOCS\\*.TXT  /S /XREADME.TXT /xold.txt   Project notes  ", ";", &entry));
  EXPECT_EQ(entry.filespec, "C:\\DOCS\\*.TXT");
  EXPECT_TRUE(entry.state.subdirs);
  EXPECT_EQ(entry.state.exclusions, (std::vector<std::string>{"README.TXT", "old.txt"}));
  EXPECT_EQ(entry.state.desc_mode, 1);
  EXPECT_EQ(entry.desc, "Project notes");
}

TEST(ListLine, OptionsAfterTheDescriptionAreText) {
  ListEntry entry;
  ASSERT_TRUE(ParseListLine("C:\\A.TXT Notes /S", ";", &entry));
  EXPECT_FALSE(entry.state.subdirs);
  EXPECT_EQ(entry.desc, "Notes /S");
}

TEST(ListLine, DescriptionModes) {
  struct Case {
    const char* line;
    int mode;
    const char* split;
  };
  const Case cases[] = {
      {"C:\\A.TXT", 2, ""},
      {"C:\\A.TXT *", 2, ""},
      {"C:\\A.TXT /split=&H0C", 3, "\x0C"},
      {"C:\\A.TXT /SPLIT=== *", 3, "=="},
      {"C:\\A.TXT /fn Desc", 2, ""},
      {"C:\\A.TXT /l1", 3, ""},
      {"C:\\A.TXT /FN /L1", 3, ""},
      {"C:\\A.TXT /SPLIT=X Given", 1, "X"},
  };
  for (const Case& c : cases) {
    ListEntry entry;
    ASSERT_TRUE(ParseListLine(c.line, ";", &entry)) << c.line;
    EXPECT_EQ(entry.state.desc_mode, c.mode) << c.line;
    EXPECT_EQ(entry.state.split, c.split) << c.line;
  }
}

TEST(ListLine, LeadingBlankGivesAnEmptyFilespec) {
  ListEntry entry;
  ASSERT_TRUE(ParseListLine(" C:\\A.TXT desc", ";", &entry));
  EXPECT_EQ(entry.filespec, "");
  EXPECT_EQ(entry.desc, "C:\\A.TXT desc");
}

TEST(ListFileArea, BaseNameOfTheListFile) {
  EXPECT_EQ(AreaOfListFile("C:\\LISTS\\MANUALS.LST"), "MANUALS");
  EXPECT_EQ(AreaOfListFile("C:\\LISTS\\NOTES"), "NOTES");
  EXPECT_EQ(AreaOfListFile("NOTES.X"), "NOTES");
}

}  // namespace
}  // namespace lexi

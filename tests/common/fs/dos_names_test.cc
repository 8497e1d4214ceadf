#include "common/fs/dos_names.h"

#include <sys/wait.h>

#include <cstdio>

#include "common/fs/file_services.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

TEST(DosNameRuleTest, ValidNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"README.TXT", true},   {"a", true},
      {"ABCDEFGH.IJK", true}, {"X.", true},
      {"ABCDEFGHI", false},   {"A.ABCD", false},
      {"A.B.C", false},       {"", false},
      {".TXT", false},        {"A B", false},
      {"A+B", false},         {"$N5092A", true},
      {"A~1.{}", true},       {"\xC3\xA9t\xC3\xA9", false},
      {"*.TXT", false},       {"A?", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDosName(c.name), c.valid) << c.name;
}

TEST(DosNameRuleTest, Fnv1aKnownValues) {
  EXPECT_EQ(Fnv1a32(""), 2166136261u);
  EXPECT_EQ(Fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(Fnv1a32("foobar"), 0xBF9CF968u);
}

TEST(DosNameRuleTest, AliasesAndPlainNames) {
  uint32_t h = Fnv1a32("meeting-notes-2024.md");
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>((h >> 16) ^ (h & 0xFFFF)));
  std::vector<std::string> names = {
      "meeting-notes-2024.md", "readme.txt", "Notes.TXT", "archive.tar.gz", ".profile",
      "\xC3\xA9t\xC3\xA9.txt", "a.b"};
  std::vector<std::string> dos = AssignDosNames(names);
  EXPECT_EQ(dos[0], "ME" + std::string(hex) + "~1.MD");
  EXPECT_EQ(dos[1], "README.TXT");
  EXPECT_EQ(dos[2], "NOTES.TXT");
  EXPECT_EQ(dos[3].substr(0, 2) + dos[3].substr(6), "AR~1.GZ");
  EXPECT_EQ(dos[4].substr(0, 2) + dos[4].substr(6), "PR~1.PRO");
  EXPECT_EQ(dos[5].substr(0, 2) + dos[5].substr(6), "TT~1.TXT");  // non-ASCII bytes are skipped
  EXPECT_EQ(dos[6], "A.B");
  for (const std::string& name : dos) EXPECT_TRUE(IsValidDosName(name)) << name;
}

TEST(DosNameRuleTest, NamesDifferingOnlyInCaseGetDistinctAliases) {
  std::vector<std::string> dos = AssignDosNames({"Readme.txt", "README.TXT", "readme.TXT"});
  EXPECT_NE(dos[0], dos[1]);
  EXPECT_NE(dos[1], dos[2]);
  EXPECT_NE(dos[0], dos[2]);
  for (const std::string& name : dos) {
    EXPECT_NE(name, "README.TXT");
    EXPECT_EQ(name.substr(0, 2), "RE");
    EXPECT_EQ(name.substr(name.size() - 4), ".TXT");
  }
  // The assignment depends on the set of names, not the order the host lists them in.
  std::vector<std::string> again = AssignDosNames({"readme.TXT", "Readme.txt", "README.TXT"});
  EXPECT_EQ(again[0], dos[2]);
  EXPECT_EQ(again[1], dos[0]);
  EXPECT_EQ(again[2], dos[1]);
}

TEST(DosNameRuleTest, TakenAliasesAreNumberedOn) {
  std::string stem = AliasStem("long name one.txt");
  // A plain 8.3 name that equals the first alias pushes the alias to ~2.
  std::vector<std::string> dos = AssignDosNames({"long name one.txt", stem + "~1.TXT"});
  EXPECT_EQ(dos[1], stem + "~1.TXT");
  EXPECT_EQ(dos[0], stem + "~2.TXT");
}

class DosPathTest : public DriveFixture {};

TEST_F(DosPathTest, HostPathAndBack) {
  WriteFile("c/work/Report.Txt", "r");
  WriteFile("c/work/docs/a long name.text", "x");
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\WORK\\REPORT.TXT", Host("c/work/Report.Txt")},
      {"report.txt", Host("c/work/Report.Txt")},
      {"C:/work/report.txt", Host("c/work/Report.Txt")},
      {"\\WORK\\DOCS\\OLD\\..\\NEW.ISA", Host("c/work/docs/NEW.ISA")},
      {"D:\\NEW.", Host("d/NEW")},
      {"C:\\", Host("c")},
      {"C:\\WORK\\DOCS\\", Host("c/work/docs")},
      {"DOCS\\.", Host("c/work/docs")},
  };
  for (const Case& c : cases) {
    std::optional<std::string> host = HostPath(c.dos);
    ASSERT_TRUE(host.has_value()) << c.dos;
    EXPECT_EQ(*host, c.host) << c.dos;
  }
  for (const char* bad : {"", "NODIR\\X.TXT", "Q:\\X", "C:\\..", "*.TXT", "LONGFILENAME.TXT",
                          "C:\\WORK\\REPORT.TXT\\X", "A:B"}) {
    EXPECT_FALSE(HostPath(bad).has_value()) << bad;
  }
  EXPECT_EQ(DosPath(Host("c/work/Report.Txt")), "C:\\WORK\\REPORT.TXT");
  EXPECT_EQ(DosPath(Host("c")), "C:\\");
  EXPECT_EQ(DosPath(Host("d/x/../new.txt")), "D:\\NEW.TXT");
  EXPECT_EQ(DosPath("/surely/not/on/a/drive"), "");
  EXPECT_EQ(DosPath("relative"), "");
  // The alias of a long name opens the same file.
  std::string dos = DosPath(Host("c/work/docs/a long name.text"));
  ASSERT_EQ(dos.substr(0, 15), "C:\\WORK\\DOCS\\AL");
  EXPECT_EQ(HostPath(dos), Host("c/work/docs/a long name.text"));
  EXPECT_TRUE(FileExists(dos));
}

TEST_F(DosPathTest, ResolveErrors) {
  std::string host;
  EXPECT_EQ(ResolveDosPath("DOCS", &host), 0);
  EXPECT_EQ(ResolveDosPath("DOCS\\NEW.TXT", &host), 2);
  EXPECT_EQ(host, Host("c/work/docs/NEW.TXT"));
  EXPECT_EQ(ResolveDosPath("NODIR\\NEW.TXT", &host), 3);
  EXPECT_TRUE(host.empty());
  EXPECT_EQ(ResolveDosPath(std::string(80, 'A'), &host), 3);
}

TEST_F(DosPathTest, LinkedDriveRootStillMatchesWorkingDirectory) {
  ASSERT_EQ(symlink(c_.c_str(), Host("clink").c_str()), 0);
  setenv("LEXIDRIVES", ("C=" + Host("clink") + ";D=" + d_).c_str(), 1);
  ResetDrivesFromEnvironment();
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDir(""), "\\WORK");
}

// Runs the helper program and returns its first output line.
std::string ChildLine(const std::string& mode, const std::string& arg) {
  std::string command = std::string(LEXI_FS_CHILD) + " " + mode + " '" + arg + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char buffer[512] = {};
  std::string line = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
  pclose(pipe);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

TEST_F(DosPathTest, AliasIsStableAcrossProcessesAndOpensTheFile) {
  MakeDir("c/work/one");
  MakeDir("c/work/two");
  WriteFile("c/work/one/Quarterly Report 2024.text", "first line\r\nsecond\r\n");
  WriteFile("c/work/two/Quarterly Report 2024.text", "other");
  std::string in_child = ChildLine("alias", Host("c/work/one"));
  std::string in_other_child = ChildLine("alias", Host("c/work/two"));
  std::vector<DosEntry> entries;
  ASSERT_EQ(ListHostDirectory(Host("c/work/one"), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(in_child, entries[0].dos_name);
  EXPECT_EQ(in_other_child, entries[0].dos_name);
  EXPECT_EQ(in_child.substr(0, 2), "QU");
  EXPECT_EQ(in_child.substr(6), "~1.TEX");
  // The alias opens the file, here and in a child process with the same drives.
  EXPECT_EQ(ChildLine("open", "C:\\WORK\\ONE\\" + in_child), "first line");
  EXPECT_TRUE(FileExists("ONE\\" + in_child));
}

TEST_F(DosPathTest, CaseVariantsInOneDirectoryAreDistinctFiles) {
  WriteFile("c/work/docs/old/notes.txt", "lower");
  WriteFile("c/work/docs/old/NOTES.TXT", "upper");
  SearchRecord record;
  std::vector<std::string> names;
  for (int e = FindFirst(record, "DOCS\\OLD\\*.*", 0); e == 0; e = FindNext(record)) {
    names.push_back(FoundName(record));
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  std::set<std::string> contents;
  for (const std::string& name : names) {
    std::optional<std::string> host = HostPath("DOCS\\OLD\\" + name);
    ASSERT_TRUE(host.has_value());
    contents.insert(ReadFile(*host));
  }
  EXPECT_EQ(contents, (std::set<std::string>{"lower", "upper"}));
}

TEST_F(DosPathTest, NewEntriesAreSeenAtOnce) {
  // Resolution must not use a stale view of a directory changed within the same clock tick.
  EXPECT_FALSE(FileExists("DOCS\\FRESH.TXT"));
  WriteFile("c/work/docs/fresh.txt", "x");
  EXPECT_TRUE(FileExists("DOCS\\FRESH.TXT"));
  std::filesystem::remove(Host("c/work/docs/fresh.txt"));
  EXPECT_FALSE(FileExists("DOCS\\FRESH.TXT"));
}

}  // namespace
}  // namespace lexi

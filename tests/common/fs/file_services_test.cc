/*
 * Exercises the DOS-style file services against real host files: pattern matching, date and time
 * text, copying, creating, renaming, searching, directories and write probes. Most tests build
 * host files through the fixture, call a service with a DOS path, and then look at the host side
 * or ask another service for the result. Results are DOS error numbers, with 0 for success.
 * Searches keep their place in a SearchRecord, which FindFirst fills and FindNext advances.
 * FindTest adds links, loops and a pipe to the tree to fix what a listing leaves out.
 */
#include "common/fs/file_services.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/types.h>

#include <algorithm>
#include <vector>

#include "common/text/number_format.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

// Name and extension are matched as separate parts: "*" has no extension and misses README.TXT,
// while "*.*" also takes README. A star covers the rest of its part, so the E in "R*E.TXT" is not
// compared. Each "?" needs a character, an empty name part before an extension fits any name, and
// a pattern name is cut to eight characters. Case is not folded here.
TEST(MatchesPatternTest, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.TXT", "README.TXT", true},
      {"*.TXT", "README.DOC", false},
      {"READ?.ME", "READS.ME", true},
      {"READ?.ME", "READ.ME", false},
      {"README", "README.TXT", false},
      {"README", "README", true},
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {".TXT", "NOTES.TXT", true},
      {".TXT", "NOTES.DOC", false},
      {"*.txt", "README.TXT", false},
      {"R*E.TXT", "RXYZ.TXT", true},
      {"LONGERNAME.TXT", "LONGERNA.TXT", true},
      {"A?C.*", "ABC.X", true},
      {"A?C.*", "AC.X", false},
      {"???.?", "AB.C", false},
      {"*.??", "X.AB", true},
      {"*.??", "X.A", false},
      {"", "", true},
      {"", "A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(FormatDateTest, Table) {
  struct Case {
    // Two-digit years are split at 80: 80 becomes 1980 and 79 becomes 2079. A year of 100 gives
    // 2000.
    int month, day, year;
    // The buffer is also the template. Its third character is the separator, and its length picks
    // the year: 8 or 9 characters give two digits, 10 or more give four. With 7 it is left as it
    // was, and text past the date is kept.
    const char* buffer;
    const char* result;
  } cases[] = {
      {3, 7, 96, "  -     ", "03-07-96"},         {3, 7, 96, "  /       ", "03/07/1996"},
      {1, 2, 5, "  -     ", "01-02-05"},          {1, 2, 5, "  -       ", "01-02-2005"},
      {12, 31, 1999, "  -       ", "12-31-1999"}, {12, 31, 100, "  -       ", "12-31-2000"},
      {12, 31, 80, "  -       ", "12-31-1980"},   {12, 31, 79, "  -       ", "12-31-2079"},
      {6, 1, 2024, "  -      ", "06-01-24 "},     {6, 1, 2024, "  -         x", "06-01-2024  x"},
      {6, 1, 2024, "  -    ", "  -    "},
  };
  for (const Case& c : cases) {
    std::string buffer = c.buffer;
    FormatDate(c.month, c.day, c.year, buffer);
    EXPECT_EQ(buffer, c.result) << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(FormatDateTest, MonthZeroIsToday) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  std::string buffer = "  -       ";
  // With month 0 the day and year arguments do not count, so the nines must not show up.
  FormatDate(0, 9, 9, buffer);
  EXPECT_EQ(buffer, expected);
  buffer = "  -       ";
  FormatDate(256, 9, 9, buffer);  // only the low 8 bits of the month count
  EXPECT_EQ(buffer, expected);
}

// The time is written from the left and the buffer keeps its length: 5 characters hold hours and
// minutes, and 10 keep their two trailing spaces.
TEST(FormatTimeTest, CutAtBufferLength) {
  std::string buffer = "        ";
  FormatTime(9, 5, 3, buffer);
  EXPECT_EQ(buffer, "09:05:03");
  buffer = "     ";
  FormatTime(23, 59, 58, buffer);
  EXPECT_EQ(buffer, "23:59");
  buffer = "          ";
  FormatTime(1, 2, 3, buffer);
  EXPECT_EQ(buffer, "01:02:03  ");
}

TEST(GetTimeTest, FieldsInRange) {
  int h, m, s, hs;
  GetTime(&h, &m, &s, &hs);
  // The bound on seconds leaves room for a leap second.
  EXPECT_TRUE(h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 62 && hs >= 0 && hs < 100);
}

TEST(TimeOfDayTest, NowIsTheClocksTimeOfDay) {
  int h1, m1, s1, h2, m2, s2, hs;
  GetTime(&h1, &m1, &s1, &hs);
  const std::string now = TimeOfDay();
  GetTime(&h2, &m2, &s2, &hs);
  // The clock may tick between the readings.
  EXPECT_TRUE(now == TimeOfDay(h1, m1, s1) || now == TimeOfDay(h2, m2, s2)) << now;
}

class FileServicesTest : public DriveFixture {};

TEST_F(FileServicesTest, CopyFileOfTwoAndAHalfBlocksKeepsDateAndTime) {
  std::string data;
  // 40960 bytes are two blocks of 16384 and a half one. Since i * 7 repeats every 256 bytes, it
  // alone would make the blocks identical; i / 251 shifts them, so the second block starts with 65
  // instead of 0 and a swapped or repeated block is noticed.
  for (int i = 0; i < 16384 * 5 / 2; ++i) data.push_back(static_cast<char>(i * 7 + i / 251));
  WriteFile("c/work/big.dat", data);
  // The seconds are even because file times are reported in steps of two seconds.
  SetMtime("c/work/big.dat", 1995, 8, 9, 14, 30, 22);
  ASSERT_EQ(CopyFile("BIG.DAT", "C:\\WORK\\DOCS\\COPY.DAT"), 0);
  // The new file's host name is in upper case, as in the DOS path, so it is read back under
  // exactly that name.
  EXPECT_EQ(ReadFile(Host("c/work/docs/COPY.DAT")), data);
  int month, day, year, hour, minute, second;
  FileDate("docs\\copy.dat", &month, &day, &year);
  FileTime("docs\\copy.dat", &hour, &minute, &second);
  EXPECT_EQ(month, 8);
  EXPECT_EQ(day, 9);
  EXPECT_EQ(year, 1995);
  EXPECT_EQ(hour, 14);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(second, 22);
  EXPECT_EQ(FileSize("DOCS\\COPY.DAT"), static_cast<int32_t>(data.size()));
}

TEST_F(FileServicesTest, CopyFileOntoAFullDiskFailsAndLeavesTheHalfWrittenTarget) {
  WriteFile("c/work/big.dat", std::string(16384 * 5 / 2, 'x'));
  // A file-size limit makes the host refuse writes past 20000 bytes, as a full disk would.
  pid_t pid = fork();
  // The limit is set in a child because a lowered hard limit cannot be raised again without
  // privilege and would hamper the tests that follow.
  if (pid == 0) {
    // By default this signal ends the process at the limit. Ignored, it lets the write fail with
    // an error that CopyFile can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Hands the DOS error to the parent as the exit status. _exit also keeps the child from
    // running the parent's exit handlers and the rest of the tests.
    _exit(CopyFile("BIG.DAT", "COPY.DAT"));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 39);
  // 20000 is one block of 16384 and 3616 bytes of the next, so what was written before the failure
  // stays on disk.
  EXPECT_EQ(std::filesystem::file_size(Host("c/work/COPY.DAT")), 20000u);
}

TEST_F(FileServicesTest, CopyFileErrors) {
  WriteFile("c/work/a.txt", "abc");
  EXPECT_EQ(CopyFile("A.TXT", ""), 2);
  EXPECT_EQ(CopyFile("", "B.TXT"), 2);
  // A bad source must be noticed before the target is created.
  EXPECT_FALSE(std::filesystem::exists(Host("c/work/B.TXT")));
  EXPECT_EQ(CopyFile("MISSING.TXT", "B.TXT"), 2);
  // 3 means the target's directory is missing, as opposed to 2 for a missing file.
  EXPECT_EQ(CopyFile("A.TXT", "NODIR\\B.TXT"), 3);
  // Copying a file onto itself would destroy it: refused, the file is untouched.
  EXPECT_EQ(CopyFile("A.TXT", "C:\\WORK\\A.TXT"), 5);
  EXPECT_EQ(ReadFile(Host("c/work/a.txt")), "abc");
  // An existing target is emptied and rewritten.
  WriteFile("c/work/b.txt", "a much longer old content");
  EXPECT_EQ(CopyFile("A.TXT", "B.TXT"), 0);
  EXPECT_EQ(ReadFile(Host("c/work/b.txt")), "abc");
}

TEST_F(FileServicesTest, FileExistsCases) {
  WriteFile("c/work/a.txt", "x");
  // A pipe has a directory entry but is no regular file, so FileExists must deny it, as it does
  // directories and wildcards.
  ASSERT_EQ(mkfifo(Host("c/work/pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"A.TXT", true},         {"a.txt", true},           {"C:\\WORK\\A.TXT", true},
      {"\\WORK\\A.TXT", true}, {"DOCS\\..\\A.TXT", true}, {"", false},
      {"B.TXT", false},        {"DOCS", false},           {"PIPE", false},
      {"Q:\\A.TXT", false},    {"*.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
}

TEST_F(FileServicesTest, CreateFileCases) {
  int handle = -1;
  ASSERT_EQ(CreateFile("NEW.TXT", 0, &handle), 0);
  EXPECT_GT(handle, 0);
  // The handle is a host file descriptor and works with plain write.
  ASSERT_EQ(write(handle, "hello", 5), 5);
  CloseHandle(handle);
  EXPECT_EQ(ReadFile(Host("c/work/NEW.TXT")), "hello");
  // An existing file is emptied.
  ASSERT_EQ(CreateFile("new.txt", 0, &handle), 0);
  CloseHandle(handle);
  EXPECT_EQ(FileSize("NEW.TXT"), 0);
  EXPECT_EQ(CreateFile("NODIR\\X.TXT", 0, &handle), 3);
  // A failed create clears the handle, which still held the closed descriptor from the call
  // before.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(CreateFile("Q:\\X.TXT", 0, &handle), 3);
  EXPECT_EQ(CreateFile("DOCS", 0, &handle), 5);
  // Read-only: the write bits are cleared once created, and a second create is refused.
  ASSERT_EQ(CreateFile("RO.TXT", kAttrReadOnly, &handle), 0);
  CloseHandle(handle);
  struct stat st;
  ASSERT_EQ(stat(Host("c/work/RO.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // Root may write whatever the permission bits say, so the refusal can be checked only for other
  // users.
  if (geteuid() != 0) {
    EXPECT_EQ(CreateFile("RO.TXT", 0, &handle), 5);
    EXPECT_EQ(handle, 0);
  }
}

TEST_F(FileServicesTest, RenameFileCases) {
  WriteFile("c/work/a.txt", "a");
  WriteFile("c/work/b.txt", "b");
  EXPECT_EQ(RenameFile("", "X.TXT"), 2);
  EXPECT_EQ(RenameFile("A.TXT", ""), 2);
  EXPECT_EQ(RenameFile("MISSING.TXT", "X.TXT"), 2);
  // An existing target is refused, where the host's own rename would silently replace it.
  EXPECT_EQ(RenameFile("A.TXT", "B.TXT"), 5);
  EXPECT_EQ(ReadFile(Host("c/work/b.txt")), "b");
  // 17 is the DOS error for a rename across drives; moving between directories of one drive works.
  EXPECT_EQ(RenameFile("A.TXT", "D:\\A.TXT"), 17);
  EXPECT_EQ(RenameFile("A.TXT", "DOCS\\OLD\\MOVED.TXT"), 0);
  EXPECT_EQ(ReadFile(Host("c/work/docs/old/MOVED.TXT")), "a");
  EXPECT_FALSE(FileExists("A.TXT"));
}

TEST_F(FileServicesTest, SetFileAttrTogglesWriteBits) {
  WriteFile("c/work/a.txt", "a");
  // Fixes the starting mode, which would otherwise depend on the umask.
  chmod(Host("c/work/a.txt").c_str(), 0666);
  SetFileAttr("A.TXT", kAttrReadOnly);
  struct stat st;
  ASSERT_EQ(stat(Host("c/work/a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "A.TXT", 0), 0);
  EXPECT_EQ(FoundAttr(record), kAttrReadOnly);
  SetFileAttr("A.TXT", 0);
  ASSERT_EQ(stat(Host("c/work/a.txt").c_str(), &st), 0);
  // Clearing read-only does not bring back the old mode: 0666 became 0444 and now 0644, without
  // the write bits for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  SetFileAttr("", kAttrReadOnly);  // nothing happens
}

TEST_F(FileServicesTest, DateTimeAndSizeOfMissingFiles) {
  int a, b, c;
  FileDate("MISSING.TXT", &a, &b, &c);
  // A failure shows as -1 in the first output; a directory counts as missing here too.
  EXPECT_EQ(a, -1);
  FileTime("DOCS", &a, &b, &c);
  EXPECT_EQ(a, -1);
  // FileSize cannot tell a missing file from an empty one; FileSize64 can.
  EXPECT_EQ(FileSize("MISSING.TXT"), 0);
  EXPECT_EQ(FileSize64("MISSING.TXT"), -1);
}

TEST_F(FileServicesTest, FileTimeSecondsAreEven) {
  WriteFile("c/work/odd.txt", "x");
  SetMtime("c/work/odd.txt", 2001, 2, 3, 4, 5, 7);
  int h, m, s;
  FileTime("ODD.TXT", &h, &m, &s);
  // DOS stores seconds in units of two, rounded down: 7 is stored as 3 and read back as 6.
  EXPECT_EQ(s, 6);
}

// A tree with a hidden file, a subdirectory, two link loops, links to a file and to a directory,
// a dangling link and a pipe.
class FindTest : public DriveFixture {
 protected:
  void SetUp() override {
    // The base set-up must come first, as the directories used below are not made here.
    DriveFixture::SetUp();
    WriteFile("c/work/b.txt", "bb");
    WriteFile("c/work/a.txt", "a");
    WriteFile("c/work/.hidden", "h");
    WriteFile("c/work/docs/inner.txt", "i");
    SetMtime("c/work/a.txt", 1995, 8, 9, 13, 7, 31);
    ASSERT_EQ(symlink("..", Host("c/work/docs/up").c_str()), 0);        // loop to C:\WORK
    ASSERT_EQ(symlink(".", Host("c/work/self").c_str()), 0);            // loop to itself
    ASSERT_EQ(symlink("docs/old", Host("c/work/oldlink").c_str()), 0);  // no loop: followed
    ASSERT_EQ(symlink("b.txt", Host("c/work/link.txt").c_str()), 0);    // followed
    ASSERT_EQ(symlink("nowhere", Host("c/work/dead.txt").c_str()), 0);  // dangling: left out
    ASSERT_EQ(mkfifo(Host("c/work/fifo").c_str(), 0644), 0);
  }

  std::vector<std::string> Names(const std::string& spec, int attributes) {
    std::vector<std::string> names;
    SearchRecord record;
    // Any nonzero result ends the loop, so an empty list can mean either no match or an error such
    // as a missing directory.
    for (int e = FindFirst(record, spec, attributes); e == 0; e = FindNext(record)) {
      names.push_back(FoundName(record));
    }
    return names;
  }
};

TEST_F(FindTest, ListingsBySpecAndAttributes) {
  struct Case {
    const char* spec;
    // The attributes add to the ordinary files instead of narrowing the search: asking for
    // directories still lists A.TXT. 22 is 2 + 4 + 16, the DOS bits for hidden, system and
    // directory.
    int attributes;
    // The order is compared too. Names come back sorted, although B.TXT was created before A.TXT.
    std::vector<std::string> names;
  } cases[] = {
      {"*.*", 0, {"A.TXT", "B.TXT", "FIFO", "LINK.TXT"}},
      {"*.*", kAttrDirectory, {"A.TXT", "B.TXT", "DOCS", "FIFO", "LINK.TXT", "OLDLINK"}},
      {"*.TXT", 22, {"A.TXT", "B.TXT", "LINK.TXT"}},
      {"C:\\WORK\\DOCS\\*.*", 22, {"INNER.TXT", "OLD"}},
      {"DOCS\\*.*", 0, {"INNER.TXT"}},
      {"?.TXT", 0, {"A.TXT", "B.TXT"}},
      {"A.TXT", 0, {"A.TXT"}},
      {"a.txt", 0, {"A.TXT"}},
      {"DOCS", 0, {}},
      {"DOCS", kAttrDirectory, {"DOCS"}},
      {"*.DOC", 22, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.spec, c.attributes), c.names) << c.spec << " " << c.attributes;
  }
  // The hidden file carries an alias (its host name is no 8.3 name) and the hidden bit.
  std::vector<std::string> all = Names("*.*", 22);
  // The six names of the directory row above and the hidden file.
  EXPECT_EQ(all.size(), 7u);
  SearchRecord record;
  int hidden = 0;
  for (int e = FindFirst(record, "*.*", 22); e == 0; e = FindNext(record)) {
    if (FoundAttr(record) & kAttrHidden) ++hidden;
  }
  EXPECT_EQ(hidden, 1);
}

TEST_F(FindTest, LinksPointingAtEachOtherAreALoop) {
  MakeDir("c/work/a");
  MakeDir("c/work/b");
  ASSERT_EQ(symlink("../b", Host("c/work/a/tob").c_str()), 0);
  ASSERT_EQ(symlink("../a", Host("c/work/b/toa").c_str()), 0);
  // TOB leads to a sibling that is not on the path to A, so it is no loop yet and is listed.
  EXPECT_EQ(Names("A\\*.*", kAttrDirectory), std::vector<std::string>{"TOB"});
  // Inside A\TOB (really B) the link back to A is the loop that is left out.
  EXPECT_EQ(Names("A\\TOB\\*.*", kAttrDirectory), std::vector<std::string>{});
  // Path lookup refuses the loop as the listing does, so the name cannot be reached directly
  // either.
  EXPECT_FALSE(IsDirectory("A\\TOB\\TOA"));
  EXPECT_EQ(Names("B\\*.*", kAttrDirectory), std::vector<std::string>{"TOA"});
}

TEST_F(FindTest, FoundFieldsAndErrors) {
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "A.TXT", 0), 0);
  EXPECT_EQ(FoundName(record), "A.TXT");
  EXPECT_EQ(FoundSize(record), 1);
  EXPECT_EQ(FoundAttr(record), 0);
  EXPECT_EQ(FoundDate(record), "08-09-1995");
  EXPECT_EQ(FoundTime(record), "13:07:30");
  // 18 means no more files. A first search without a match gives it as well, while a missing
  // directory or drive gives 3.
  EXPECT_EQ(FindNext(record), 18);
  ASSERT_EQ(FindFirst(record, "FIFO", 0), 0);
  EXPECT_EQ(FoundSize(record), 0);
  ASSERT_EQ(FindFirst(record, "DOCS", kAttrDirectory), 0);
  EXPECT_EQ(FoundAttr(record), kAttrDirectory);
  EXPECT_EQ(FindFirst(record, "", 0), 2);
  EXPECT_EQ(FindFirst(record, "NODIR\\*.*", 0), 3);
  EXPECT_EQ(FindFirst(record, "Q:\\*.*", 0), 3);
  EXPECT_EQ(FindFirst(record, "*.XYZ", 0), 18);
}

TEST_F(FindTest, SeveralSearchesOpenAtOnce) {
  // Each record carries its own position, so opening and reading the inner search must not disturb
  // the outer one.
  SearchRecord outer, inner;
  ASSERT_EQ(FindFirst(outer, "*.*", kAttrDirectory), 0);
  EXPECT_EQ(FoundName(outer), "A.TXT");
  ASSERT_EQ(FindFirst(inner, "DOCS\\*.*", 0), 0);
  EXPECT_EQ(FoundName(inner), "INNER.TXT");
  ASSERT_EQ(FindNext(outer), 0);
  EXPECT_EQ(FoundName(outer), "B.TXT");
  EXPECT_EQ(FindNext(inner), 18);
}

TEST_F(FileServicesTest, IsDirectoryCases) {
  WriteFile("c/work/a.txt", "a");
  struct Case {
    const char* path;
    bool directory;
  } cases[] = {
      {"\\", true},
      {"C:", true},
      {"C:\\", true},
      {"c:", true},
      {"D:\\", true},
      {"Q:", false},
      {"Q:\\", false},
      {"C:\\WORK", true},
      {"C:\\WORK\\", false},
      {"C:\\*.*", false},
      {"C:\\WORK\\DOCS\\OLD", true},
      {"DOCS", true},
      {"A.TXT", false},
      {"NODIR", false},
      {"", false},
      {"C:\\WO?K", false},
  };
  // A trailing backslash is accepted for a root but not after a directory name, and a wildcard
  // never names a directory.
  for (const Case& c : cases) EXPECT_EQ(IsDirectory(c.path), c.directory) << c.path;
  // Asking about D: and Q: must leave the current drive alone.
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(FileServicesTest, CurrentDirAndChangeDir) {
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDir(""), "\\WORK");
  EXPECT_EQ(CurrentDir("c"), "\\WORK");
  EXPECT_EQ(CurrentDir("D:"), "\\");
  // An unknown drive gives an empty string, unlike a root, which gives a backslash.
  EXPECT_EQ(CurrentDir("Q"), "");
  EXPECT_EQ(ChangeDir("DOCS\\OLD"), 0);
  EXPECT_EQ(CurrentDir(""), "\\WORK\\DOCS\\OLD");
  EXPECT_EQ(ChangeDir(".."), 0);
  EXPECT_EQ(CurrentDir(""), "\\WORK\\DOCS");
  EXPECT_EQ(ChangeDir("\\"), 0);
  EXPECT_EQ(CurrentDir(""), "\\");
  // There is nothing above the root, so the step is an error and not a silent no-op.
  EXPECT_EQ(ChangeDir(".."), 3);
  EXPECT_EQ(ChangeDir("NODIR"), 3);
  EXPECT_EQ(ChangeDir("Q:\\"), 3);
  EXPECT_EQ(ChangeDir("C:\\WORK\\DOCS"), 0);
  EXPECT_EQ(CurrentDir(""), "\\WORK\\DOCS");
  // Another drive's directory changes without changing the current drive.
  MakeDir("d/sub");
  EXPECT_EQ(ChangeDir("D:\\SUB"), 0);
  EXPECT_EQ(CurrentDir("D"), "\\SUB");
  EXPECT_EQ(CurrentDrive(), 'C');
  ChangeDrive("d");
  EXPECT_EQ(CurrentDrive(), 'D');
  ChangeDrive("Q");
  // A missing drive or an empty name is ignored, and ChangeDrive's callers see this by asking for
  // the current drive.
  EXPECT_EQ(CurrentDrive(), 'D');
  ChangeDrive("");
  EXPECT_EQ(CurrentDrive(), 'D');
  // "C:" + a relative name is relative to C:'s own current directory.
  WriteFile("c/work/docs/inner.txt", "i");
  EXPECT_TRUE(FileExists("C:INNER.TXT"));
  // The current drive is D: with directory \SUB, where no such file exists.
  EXPECT_FALSE(FileExists("INNER.TXT"));
}

TEST_F(FileServicesTest, TooLongNamesAreRefusedNotCut) {
  WriteFile("c/work/a.txt", "a");
  // Without the limit this would resolve to C:\WORK\A.TXT, as its 77-character form does.
  std::string long_name = "C:\\WORK";
  // Each round adds 8 characters that cancel out. The long form has 7 + 80 + 6 = 93 characters,
  // the short one 7 + 64 + 6 = 77.
  for (int i = 0; i < 10; ++i) long_name += "\\DOCS\\..";
  std::string short_name = long_name.substr(0, 7 + 8 * 8) + "\\A.TXT";
  long_name += "\\A.TXT";
  EXPECT_TRUE(FileExists(short_name));
  // Makes sure that the long form really exceeds 79 characters, as the refusals below depend on
  // it.
  ASSERT_GT(long_name.size(), 79u);
  EXPECT_FALSE(FileExists(long_name));
  int handle = 0;
  EXPECT_EQ(CreateFile(long_name, 0, &handle), 3);
}

TEST_F(FileServicesTest, TempDirectoryAndProbes) {
  setenv("TMPDIR", Host("d").c_str(), 1);
  EXPECT_EQ(TempDirectory(), Host("d"));
  std::string probe = ProbeHostPath("C:\\$N5092A.");
  // A probe in the root of a drive is redirected to the temporary directory, and the trailing dot
  // of the DOS name is dropped.
  EXPECT_EQ(probe, Host("d") + "/$N5092A");
  int handle = 0;
  ASSERT_EQ(CreateProbeFile("C:\\$N5092A.", &handle), 0);
  CloseHandle(handle);
  EXPECT_TRUE(std::filesystem::exists(probe));
  EXPECT_EQ(RemoveProbeFile("C:\\$N5092A."), 0);
  EXPECT_FALSE(std::filesystem::exists(probe));
  EXPECT_EQ(ProbeHostPath("Q:\\$N5092A."), "");
  EXPECT_EQ(CreateProbeFile("Q:\\$N5092A.", &handle), 3);
  // A probe below the root is made where it names.
  EXPECT_EQ(ProbeHostPath("C:\\WORK\\DOCS\\$A1."), Host("c/work/docs/$A1"));
  // The /T location wins over TMPDIR.
  SetTempLocation("C:\\WORK\\DOCS\\");
  EXPECT_EQ(TempDirectory(), Host("c/work/docs"));
  // The location outlives the call, so it is cleared to let the later lookups, and other tests,
  // fall back to TMPDIR and then /tmp.
  SetTempLocation("");
  unsetenv("TMPDIR");
  EXPECT_EQ(TempDirectory(), "/tmp");
}

TEST_F(FileServicesTest, WriteProbeLeavesTheDirectoryAsItWas) {
  setenv("TMPDIR", Host("d").c_str(), 1);
  WriteFile("d/$KEEP1", "mine");  // a file that happens to have the probe's name
  MakeDir("d/$DIR1");
  EXPECT_TRUE(ProbeWritable("C:\\$N5092A."));
  // Probing a name already in use must neither empty nor delete that file; the contents and the
  // final listing check both.
  EXPECT_TRUE(ProbeWritable("C:\\$KEEP1."));
  EXPECT_EQ(ReadFile(Host("d/$KEEP1")), "mine");
  // A directory of that name blocks the probe even though the place itself is writable.
  EXPECT_FALSE(ProbeWritable("C:\\$DIR1."));
  EXPECT_FALSE(ProbeWritable("Q:\\$N5092A."));
  EXPECT_FALSE(ProbeWritable("C:\\NODIR\\$N5092A."));
  EXPECT_TRUE(ProbeWritable("C:\\WORK\\DOCS\\$N5092A."));
  std::vector<std::string> left;
  for (const char* dir : {"d", "c/work/docs"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Host(dir))) {
      left.push_back(entry.path().filename().string());
    }
  }
  // The host lists directories in no fixed order. "$" sorts before the letters, which puts "old",
  // the one entry of DOCS, last.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"$DIR1", "$KEEP1", "old"}));
  unsetenv("TMPDIR");
}

TEST_F(FileServicesTest, RemoveFileCases) {
  WriteFile("c/work/a.txt", "a");
  EXPECT_EQ(RemoveFile("A.TXT"), 0);
  // The second removal shows that the first one took effect.
  EXPECT_EQ(RemoveFile("A.TXT"), 2);
  // Directories are refused, not removed.
  EXPECT_EQ(RemoveFile("DOCS"), 5);
  EXPECT_EQ(RemoveFile(""), 2);
}

TEST(DosErrorTest, ErrnoMapping) {
  EXPECT_EQ(DosErrorFromErrno(0), 0);
  EXPECT_EQ(DosErrorFromErrno(ENOENT), 2);
  EXPECT_EQ(DosErrorFromErrno(ENOTDIR), 3);
  EXPECT_EQ(DosErrorFromErrno(EACCES), 5);
  EXPECT_EQ(DosErrorFromErrno(EPERM), 5);
  // A read-only file system has its own code, 19 for write-protected, apart from the 5 that EACCES
  // and EPERM share. 39 is a full disk and 31 a general failure.
  EXPECT_EQ(DosErrorFromErrno(EROFS), 19);
  EXPECT_EQ(DosErrorFromErrno(ENOSPC), 39);
  EXPECT_EQ(DosErrorFromErrno(EIO), 31);
}

}  // namespace
}  // namespace lexi

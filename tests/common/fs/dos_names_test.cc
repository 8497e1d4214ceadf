#include "common/fs/dos_names.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <random>
#include <set>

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

// The naming rule written out plainly, entry by entry, to check the assignment against.
std::vector<std::string> NamesByTheRule(const std::vector<std::string>& host_names) {
  auto upper = [](std::string name) {
    for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return name;
  };
  auto plain = [](const std::string& name) { return IsValidDosName(name) && name.back() != '.'; };
  std::map<std::string, int> count;
  for (const std::string& name : host_names) ++count[upper(name)];
  std::vector<std::string> dos(host_names.size());
  std::set<std::string> taken;
  std::vector<size_t> aliased;
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (plain(host_names[i]) && count[upper(host_names[i])] == 1) {
      dos[i] = upper(host_names[i]);
      taken.insert(dos[i]);
    } else {
      aliased.push_back(i);
    }
  }
  std::sort(aliased.begin(), aliased.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  for (size_t i : aliased) {
    const std::string& name = host_names[i];
    std::string ext;
    const size_t dot = name.rfind('.');
    for (size_t k = dot == std::string::npos ? name.size() : dot + 1;
         k < name.size() && ext.size() < 3; ++k) {
      if (IsDosNameChar(static_cast<unsigned char>(name[k]))) ext += name[k];
    }
    ext = upper(ext);
    for (int n = 1;; ++n) {
      const std::string tail = "~" + std::to_string(n);
      std::string alias = AliasStem(name).substr(0, 8 - tail.size()) + tail;
      if (!ext.empty()) alias += "." + ext;
      if (taken.insert(alias).second) {
        dos[i] = alias;
        break;
      }
    }
  }
  return dos;
}

TEST(DosNameRuleTest, AssignmentFollowsTheRuleOnMixedDirectories) {
  // Case variants of one name, names with a final dot or no 8.3 form, plain names that take the
  // aliases a long name would get (up to ~12, where the stem is cut), in random sets and orders.
  std::vector<std::string> pool = {"notes.txt", "NOTES.TXT", "Notes.Txt", "a", "A", "x.", "X",
                                   "readme", "README", "arch.tar.gz", ".profile", "a b.c",
                                   "\xC3\xA9t\xC3\xA9", "ok~1.txt", "OK~1.TXT", "q.abcd", "Q~1"};
  for (const std::string long_name : {"long name one.txt", "Long Name One.txt", "meeting.md.bak"}) {
    pool.push_back(long_name);
    std::string ext = long_name.substr(long_name.rfind('.') + 1, 3);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int n = 1; n <= 12; ++n) {
      const std::string tail = "~" + std::to_string(n);
      pool.push_back(AliasStem(long_name).substr(0, 8 - tail.size()) + tail + "." + ext);
    }
  }
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> names;
    for (const std::string& name : pool) {
      if (random() % 3 == 0) names.push_back(name);
    }
    std::shuffle(names.begin(), names.end(), random);
    EXPECT_EQ(AssignDosNames(names), NamesByTheRule(names)) << "round " << round;
  }
}

class DosPathTest : public DriveFixture {};

TEST_F(DosPathTest, LookupsAgreeWithTheListing) {
  // Case variants (both get aliases), a plain name taking a long name's first alias, a name
  // without an 8.3 form and a plain one: each name is looked up both ways before the directory
  // is listed, and the listing then gives the same names.
  const std::string dir = Host("c/work/docs/old");
  const std::string stem = AliasStem("a long name.text");
  const std::vector<std::string> names = {"readme.txt", "README.TXT", "Mixed.Txt", "notes",
                                          "a long name.text", stem + "~1.TEX", "b~2"};
  for (const std::string& name : names) WriteFile("c/work/docs/old/" + name, name);
  const std::vector<std::string> dos = AssignDosNames(names);
  EXPECT_EQ(dos[2], "MIXED.TXT");
  EXPECT_EQ(dos[4], stem + "~2.TEX");
  // Plain names first, while no alias has been asked for.
  for (const char* none : {"README.TXT", "readme.txt", "MIXED", "NOTES.TXT", "B~1"}) {
    EXPECT_EQ(FindHostEntry(dir, none), std::nullopt) << none;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(FindHostEntry(dir, dos[i]), names[i]) << dos[i];
    EXPECT_EQ(DosPath(dir + "/" + names[i]), "C:\\WORK\\DOCS\\OLD\\" + dos[i]) << names[i];
  }
  std::vector<DosEntry> entries;
  ASSERT_EQ(ListHostDirectory(dir, &entries), 0);
  ASSERT_EQ(entries.size(), names.size());
  for (const DosEntry& entry : entries) {
    const size_t i = std::find(names.begin(), names.end(), entry.host_name) - names.begin();
    ASSERT_LT(i, names.size());
    EXPECT_EQ(entry.dos_name, dos[i]);
  }
}

TEST_F(DosPathTest, ASettledDirectoryStaysRightThroughManyLookupsAndChanges) {
  // A directory last changed long ago keeps its names cached; every lookup, from the first to
  // long after all its names were assigned, gives what the rule gives, and a change is seen.
  WriteFile("c/work/docs/one.txt", "1");
  WriteFile("c/work/docs/Two.Txt", "2");
  WriteFile("c/work/docs/third file.txt", "3");
  // Each time another date long ago: a directory whose date is set back to the one it had would
  // look unchanged.
  time_t past = 800000000;
  auto settle = [&] {
    past += 100;
    struct timeval times[2] = {{past, 0}, {past, 0}};
    ASSERT_EQ(utimes(Host("c/work/docs").c_str(), times), 0);
  };
  settle();
  const std::string alias = AssignDosNames({"one.txt", "Two.Txt", "third file.txt", "old"})[2];
  for (int round = 0; round < 12; ++round) {
    EXPECT_EQ(HostPath("DOCS\\ONE.TXT"), Host("c/work/docs/one.txt")) << round;
    EXPECT_TRUE(FileExists("docs\\two.txt")) << round;
    EXPECT_EQ(HostPath("DOCS\\" + alias), Host("c/work/docs/third file.txt")) << round;
    EXPECT_EQ(DosPath(Host("c/work/docs/Two.Txt")), "C:\\WORK\\DOCS\\TWO.TXT") << round;
  }
  // A second name that upper-cases alike: neither keeps the plain name.
  WriteFile("c/work/docs/ONE.TXT", "1 again");
  settle();
  EXPECT_FALSE(FileExists("DOCS\\ONE.TXT"));
  EXPECT_NE(DosPath(Host("c/work/docs/one.txt")), "C:\\WORK\\DOCS\\ONE.TXT");
  std::filesystem::remove(Host("c/work/docs/ONE.TXT"));
  settle();
  EXPECT_EQ(HostPath("DOCS\\ONE.TXT"), Host("c/work/docs/one.txt"));
}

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

TEST_F(DosPathTest, PathsThroughLinksFromOutsideTheDrives) {
  // A folder on no drive full of links into C: (relative, absolute, chained, with "." and ".."
  // in their text, a final "/", to a file, dangling, a loop, a chain too long to follow): the
  // DOS path of each path through them is that of the path realpath() finds (or of its folder's,
  // for a name not yet there), whether asked one by one or all together.
  MakeDir("out");
  WriteFile("c/work/a.txt", "a");
  const std::vector<std::pair<std::string, std::string>> links = {
      {"toc", "../c"},         {"abs", Host("c/work")},    {"chain", "toc/work"},
      {"up", "toc/work/docs/.."}, {"dot", "./toc/./work"}, {"slash", "toc/work/"},
      {"file", "toc/work/a.txt"}, {"filedir", "toc/work/a.txt/"}, {"dangling", "nowhere"},
      {"loop1", "loop2"},      {"loop2", "loop1"},         {"dotdot", ".."},
      {"chain0", "toc"}};
  for (const auto& [name, target] : links) {
    ASSERT_EQ(symlink(target.c_str(), Host("out/" + name).c_str()), 0) << name;
  }
  for (int i = 1; i <= 41; ++i) {
    const std::string target = "chain" + std::to_string(i - 1);
    ASSERT_EQ(symlink(target.c_str(), Host("out/chain" + std::to_string(i)).c_str()), 0);
  }
  ASSERT_EQ(symlink("../../out", Host("c/work/back").c_str()), 0);
  const std::vector<std::string> paths = {
      "out/toc", "out/toc/work", "out/abs/docs", "out/chain/docs/old", "out/up", "out/dot/docs",
      "out/slash", "out/slash/docs", "out/file", "out/filedir", "out/dangling", "out/dangling/x",
      "out/loop1", "out/loop1/x", "out/chain38/work", "out/chain41/work", "out/dotdot/c/work",
      "out/toc/work/back/toc/work/docs", "out/new.txt", "out/toc/work/new.txt",
      "out/abs/docs/old/new.txt", "out/nodir/new.txt", "out"};
  auto on_drive = [&](const std::string& host) {
    return host == c_ || host.rfind(c_ + "/", 0) == 0 || host == d_ ||
           host.rfind(d_ + "/", 0) == 0;
  };
  auto real = [](const std::string& host) -> std::optional<std::string> {
    char buffer[PATH_MAX];
    if (realpath(host.c_str(), buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
  };
  std::vector<std::string> hosts, expected;
  for (const std::string& path : paths) {
    const std::string host = Host(path);
    std::optional<std::string> canonical = real(host);
    if (!canonical) {
      const std::string parent = host.substr(0, host.rfind('/'));
      canonical = real(parent).value_or(parent) + host.substr(host.rfind('/'));
    }
    hosts.push_back(host);
    expected.push_back(on_drive(*canonical) ? DosPath(*canonical) : "");
  }
  EXPECT_EQ(DosPaths(hosts), expected);
  for (size_t i = 0; i < hosts.size(); ++i) {
    EXPECT_EQ(DosPath(hosts[i]), expected[i]) << paths[i];
  }
  EXPECT_EQ(expected[1], "C:\\WORK");
  EXPECT_EQ(expected[3], "C:\\WORK\\DOCS\\OLD");
  EXPECT_EQ(expected[14], "C:\\WORK");
  EXPECT_EQ(expected[15], "");  // 41 links are more than the host follows
  EXPECT_EQ(expected[19], "C:\\WORK\\NEW.TXT");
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
  // Also once a listing has given every entry its DOS name: a case variant made at once after
  // it takes the plain name from both.
  WriteFile("c/work/docs/fresh.txt", "x");
  SearchRecord record;
  ASSERT_EQ(FindFirst(record, "DOCS\\*.*", 0), 0);
  EXPECT_EQ(FoundName(record), "FRESH.TXT");
  WriteFile("c/work/docs/FRESH.TXT", "y");
  EXPECT_FALSE(FileExists("DOCS\\FRESH.TXT"));
  EXPECT_NE(DosPath(Host("c/work/docs/FRESH.TXT")), "C:\\WORK\\DOCS\\FRESH.TXT");
}

}  // namespace
}  // namespace lexi

/*
 * Runs EXTFSPEC over a table of file specs and checks the full DOS path and the status it hands
 * back. Relative specs are completed from the current drive and directory, names are cut to 8.3,
 * and a spec that ends in a directory becomes a search for *.* in it. Further tests cover the
 * current drive being kept, one string serving as both input and output, and a host directory
 * reached through its short alias.
 */
#include "common/fs/extfspec.h"

#include "common/fs/file_services.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

struct Case {
  const char* spec;
  const char* ext;
  // Checked for failures too: the text then holds what was built before the spec was given up, as
  // "C:\WORK\DOCS\" for "docs\\x" with its doubled backslash.
  const char* result;
  // 0 is a resolved spec, 1 a drive that does not exist, 2 a directory that does not exist, and -1
  // a malformed spec or one that climbs above the root.
  int status;
};

// Current drive C:, current directory \WORK, with \WORK\DOCS and \WORK\DOCS\OLD present.
const Case kCases[] = {
    {"docs\\report", "TXT", "C:\\WORK\\DOCS\\REPORT.TXT", 0},
    {"docs/report.txt", "TXT", "C:\\WORK\\DOCS\\REPORT.TXT", 0},
    {"docs\\report", ".txt", "C:\\WORK\\DOCS\\REPORT.TXT", 0},
    {"docs\\report", ".TEXT", "C:\\WORK\\DOCS\\REPORT.TEX", 0},
    {"docs\\report", "TX\x19T", "C:\\WORK\\DOCS\\REPORT.TX\x19", 0},  // taken as given
    {"docs", "", "C:\\WORK\\DOCS\\*.*", 0},
    {"docs\\", "", "C:\\WORK\\DOCS\\*.*", 0},
    {".", "", "C:\\WORK\\*.*", 0},
    {"..", "", "C:\\*.*", 0},
    {"\\", "", "C:\\*.*", 0},
    {"C:", "", "C:\\WORK\\*.*", 0},
    {"c:\\work\\docs\\old\\..\\longfilename.text", "", "C:\\WORK\\DOCS\\LONGFILE.TEX", 0},
    {"docs\\old\\..\\..\\docs\\old", "", "C:\\WORK\\DOCS\\OLD\\*.*", 0},
    {"..\\..\\x", "", "C:\\", -1},
    {"a.b.c", "", "C:\\WORK\\A.B.C", -1},
    {"a+b", "", "", -1},
    {"a;b", "", "", -1},
    {"", "TXT", "", -1},
    {"a\"b", "", "", -1},
    {"a\tb", "", "", -1},
    {"nodir\\file", "", "C:\\WORK\\NODIR\\FILE.", 2},
    {"nodir\\", "", "C:\\WORK\\NODIR\\*.*", 2},
    {"*.txt", "", "C:\\WORK\\*.TXT", 0},
    {"docs\\*.*", "", "C:\\WORK\\DOCS\\*.*", 0},
    {"docs\\\\x", "", "C:\\WORK\\DOCS\\", -1},
    {"\\\\x", "", "C:\\", -1},
    {"ab:c", "", ":\\", -1},
    {"c:x:y", "", "C:\\", -1},
    {"longdirectory\\x.t", "", "C:\\WORK\\LONGDIRE\\X.T", 2},
    {"a.b.c\\x", "", "C:\\WORK\\A.B.C\\", -1},
    {"d:", "", "D:\\*.*", 0},
    {"d:\\new.txt", "", "D:\\NEW.TXT", 0},
    {"\\work\\docs\\old\\", "ISA", "C:\\WORK\\DOCS\\OLD\\*.*", 0},
    {"q:\\x", "TXT", "Q:\\X.TXT", 1},
    {"q:", "", "Q:\\*.*", 1},
    {"q:\\a\\b\\", "", "Q:\\A\\B\\.", 1},
    {"q:\\a\\", "", "Q:\\A\\*.*", 1},
    {"q:\\a\\b.c", "", "Q:\\A\\B.C", 1},
};

class ExtfspecTest : public DriveFixture {};

TEST_F(ExtfspecTest, TableOfSpecs) {
  for (const Case& c : kCases) {
    // Neither starting value is expected by a row, so an output left unwritten fails the test.
    std::string result = "junk";
    int status = 99;
    EXTFSPEC(c.spec, c.ext, &result, &status);
    EXPECT_EQ(result, c.result) << "spec " << c.spec;
    EXPECT_EQ(status, c.status) << "spec " << c.spec;
    // Rows naming D: or Q: must not move the current drive, or the relative rows after them would
    // resolve elsewhere.
    EXPECT_EQ(CurrentDrive(), 'C') << "spec " << c.spec;
  }
}

TEST_F(ExtfspecTest, MissingDriveLeavesCurrentDriveAsFound) {
  // Starting from D: shows that the drive found on entry is kept, not simply C:.
  ChangeDrive("D");
  std::string result;
  int status = 0;
  EXTFSPEC("q:report", "TXT", &result, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(CurrentDrive(), 'D');
  EXTFSPEC("c:report", "TXT", &result, &status);
  EXPECT_EQ(result, "C:\\WORK\\REPORT.TXT");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CurrentDrive(), 'D');
}

TEST_F(ExtfspecTest, ResultMayBeTheSpecVariable) {
  std::string text = "docs\\report";
  int status = 0;
  EXTFSPEC(text, "TXT", &text, &status);
  EXPECT_EQ(text, "C:\\WORK\\DOCS\\REPORT.TXT");
  EXPECT_EQ(status, 0);
}

TEST_F(ExtfspecTest, LongHostDirectoryIsFoundByItsAlias) {
  MakeDir("c/work/meeting-notes");
  SearchRecord record;
  // The host name has 13 characters and so needs an alias. The search asks for it, so the test
  // relies on no more than its first two letters.
  ASSERT_EQ(FindFirst(record, "C:\\WORK\\ME*.*", kAttrDirectory), 0);
  std::string alias = FoundName(record);
  std::string result;
  int status = 0;
  EXTFSPEC(alias, "", &result, &status);
  EXPECT_EQ(result, "C:\\WORK\\" + alias + "\\*.*");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace lexi

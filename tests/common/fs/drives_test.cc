/*
 * Checks how host paths are normalized and how a LEXIDRIVES list of letter=directory entries
 * becomes a drive table. The fixture tests first set the variable or the working directory, then
 * call ResetDrivesFromEnvironment, and only then ask for drives, roots and current directories.
 * The order matters because the current drive is expected to follow from the working directory at
 * that reload.
 */
#include "common/fs/drives.h"

#include "common/fs/file_services.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

class DrivesTest : public DriveFixture {};

TEST(NormalizeHostPathTest, Table) {
  // A ".." at the root stays there, so "/../../a" gives "/a", while "..b" is an ordinary name. A
  // relative path is taken from the root.
  const std::pair<std::string, std::string> cases[] = {
      {"/", "/"},         {"/a/b", "/a/b"},     {"/a//b/", "/a/b"}, {"/a/./b/.", "/a/b"},
      {"/a/../b", "/b"},  {"/../../a", "/a"},   {"/a/b/../..", "/"}, {"//", "/"},
      {"/a/..b/c", "/a/..b/c"}, {"/.", "/"}, {"/.x/y.", "/.x/y."}, {"/a/b/..", "/a"},
      {"a/b", "/a/b"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(NormalizeHostPath(path), want) << path;
}

TEST_F(DrivesTest, MappingAndLongestMatch) {
  // E: maps a directory inside C:'s tree that holds the working directory: the longer root wins.
  setenv("LEXIDRIVES", ("C=" + c_ + ";D=" + d_ + ";e=" + c_ + "/work/").c_str(), 1);
  ResetDrivesFromEnvironment();
  EXPECT_EQ(CurrentDrive(), 'E');
  EXPECT_EQ(CurrentDir(""), "\\");
  // The working directory was credited to E:, so C: starts at its own root although its tree holds
  // that directory too.
  EXPECT_EQ(CurrentDir("C"), "\\");
  EXPECT_EQ(DriveHostRoot('e'), c_ + "/work");
  EXPECT_FALSE(DriveHostRoot('F').has_value());
  EXPECT_TRUE(DriveExists('d'));
  EXPECT_FALSE(DriveExists('3'));
}

TEST_F(DrivesTest, WorkingDirectoryBelowTheRoot) {
  ASSERT_EQ(chdir(Host("c/work/docs/old").c_str()), 0);
  ResetDrivesFromEnvironment();
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(CurrentDir(""), "\\WORK\\DOCS\\OLD");
  EXPECT_EQ(CurrentDir("D"), "\\");
}

TEST_F(DrivesTest, MalformedEntriesAreIgnored) {
  setenv("LEXIDRIVES", ("junk;;D=relative;E=" + d_ + ";=x;FF=/").c_str(), 1);
  ResetDrivesFromEnvironment();
  EXPECT_TRUE(DriveExists('C'));  // C: stays the host root
  EXPECT_EQ(DriveHostRoot('C'), "/");
  EXPECT_FALSE(DriveExists('D'));
  EXPECT_TRUE(DriveExists('E'));
  EXPECT_FALSE(DriveExists('F'));
  EXPECT_EQ(CurrentDrive(), 'C');
  // Both "/" and E:'s directory contain this path; the longer root wins.
  EXPECT_EQ(DriveOfHostPath(d_ + "/x"), 'E');
  EXPECT_EQ(DriveOfHostPath("/usr"), 'C');
}

TEST_F(DrivesTest, WorkingDirectoryOnNoDrive) {
  // C: is listed last here, so the expected C: comes from the letter and not from the order of the
  // entries.
  setenv("LEXIDRIVES", ("D=" + d_ + ";C=" + d_).c_str(), 1);
  ASSERT_EQ(chdir("/"), 0);
  ResetDrivesFromEnvironment();
  EXPECT_EQ(CurrentDrive(), 'C');  // lowest mapped letter
  EXPECT_EQ(CurrentDir(""), "\\");
}

}  // namespace
}  // namespace lexi

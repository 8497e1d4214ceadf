// FindOnPath, DosSearchPath and IsTrustedFile on a private drive set; the test program's own
// directory is mapped as E: for the program-directory step.
#include "common/fs/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "common/fs/process.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

class ProgramFilesTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    const char* path = std::getenv("PATH");
    if (path != nullptr) saved_path_ = path;
  }
  void TearDown() override {
    if (saved_path_) {
      setenv("PATH", saved_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    if (!program_dir_file_.empty()) std::filesystem::remove(program_dir_file_);
    DriveFixture::TearDown();
  }
  std::optional<std::string> saved_path_;
  std::string program_dir_file_;
};

TEST_F(ProgramFilesTest, FindOnPathOrder) {
  MakeDir("c/cfg");
  MakeDir("c/p2");
  setenv("PATH", (Host("c/cfg") + "::" + Host("c/p2") + ":/nowhere/on/no/drive").c_str(), 1);
  WriteFile("c/p2/ONLYP2.TXT", "x");
  WriteFile("c/cfg/BOTH.TXT", "x");
  WriteFile("c/p2/BOTH.TXT", "x");
  WriteFile("c/work/HERE.TXT", "x");
  WriteFile("c/cfg/HERE.TXT", "x");
  EXPECT_EQ(FindOnPath("HERE.TXT"), "HERE.TXT");  // bare-name hit, no directory
  EXPECT_EQ(FindOnPath("BOTH.TXT"), "C:\\CFG\\BOTH.TXT");
  EXPECT_EQ(FindOnPath("ONLYP2.TXT"), "C:\\P2\\ONLYP2.TXT");
  EXPECT_EQ(FindOnPath("NONE.TXT"), "");
  // The empty entry stays; the directory on no drive is left out.
  EXPECT_EQ(DosSearchPath(), "C:\\CFG;;C:\\P2");
}

TEST_F(ProgramFilesTest, FindOnPathLooksInTheProgramsDirectoryBeforePath) {
  const std::string exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  setenv("LEXIDRIVES", ("C=" + c_ + ";D=" + d_ + ";E=" + exe_dir).c_str(), 1);
  ResetDrivesFromEnvironment();
  char program[] = "program_files_test";
  char* argv[] = {program, nullptr};
  InitProcess(1, argv);
  const std::string name = "PF" + std::to_string(getpid() % 100000) + ".TXT";
  program_dir_file_ = exe_dir + "/" + name;
  std::ofstream(program_dir_file_) << "x";
  MakeDir("c/cfg");
  WriteFile("c/cfg/" + name, "x");
  setenv("PATH", Host("c/cfg").c_str(), 1);
  EXPECT_EQ(FindOnPath(name), "E:\\" + name);
}

TEST_F(ProgramFilesTest, TrustedFiles) {
  WriteFile("c/work/MINE.INI", "/X\n");
  ASSERT_EQ(chmod(Host("c/work/MINE.INI").c_str(), 0644), 0);
  EXPECT_TRUE(IsTrustedFile("C:\\WORK\\MINE.INI"));
  EXPECT_TRUE(IsTrustedFile("MINE.INI"));
  ASSERT_EQ(chmod(Host("c/work/MINE.INI").c_str(), 0646), 0);
  EXPECT_FALSE(IsTrustedFile("MINE.INI"));  // everyone may write it
  EXPECT_FALSE(IsTrustedFile("GONE.INI"));
  EXPECT_FALSE(IsTrustedFile(""));
  if (geteuid() == 0) {
    // Only root can give a file away: someone else's file is not trusted.
    WriteFile("c/work/THEIRS.INI", "/X\n");
    ASSERT_EQ(chown(Host("c/work/THEIRS.INI").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(IsTrustedFile("THEIRS.INI"));
  }
}

}  // namespace
}  // namespace lexi

// A private drive set for one test: C: and D: mapped by LEXIDRIVES to fresh temporary
// directories, the process's working directory moved into C:'s "work" directory, and the drive
// state rebuilt from both. Everything is removed again when the test ends.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/fs/drives.h"

namespace lexi {

class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lexi_fs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    c_ = base_ + "/c";
    d_ = base_ + "/d";
    MakeDir("c");
    MakeDir("d");
    MakeDir("c/work");
    MakeDir("c/work/docs");
    MakeDir("c/work/docs/old");
    setenv("LEXIDRIVES", ("C=" + c_ + ";D=" + d_).c_str(), 1);
    ASSERT_EQ(chdir((c_ + "/work").c_str()), 0);
    ResetDrivesFromEnvironment();
  }

  void TearDown() override {
    if (!old_cwd_.empty()) (void)chdir(old_cwd_.c_str());
    unsetenv("LEXIDRIVES");
    std::error_code ignored;
    // Read-only files and directories made by a test must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(
             base_, std::filesystem::directory_options::skip_permission_denied, ignored)) {
      if (!entry.is_symlink()) chmod(entry.path().c_str(), 0755);
    }
    std::filesystem::remove_all(base_, ignored);
    ResetDrivesFromEnvironment();
  }

  // Paths relative to the fixture's base directory ("c/work/a.txt").
  std::string Host(const std::string& relative) const { return base_ + "/" + relative; }

  void MakeDir(const std::string& relative) const {
    ASSERT_EQ(mkdir(Host(relative).c_str(), 0755), 0) << relative;
  }

  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(Host(relative), std::ios::binary);
    out << bytes;
  }

  std::string ReadFile(const std::string& host_path) const {
    std::ifstream in(host_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Sets the modification time of a fixture file (local time).
  void SetMtime(const std::string& relative, int year, int month, int day, int hour, int minute,
                int second) const {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(utimes(Host(relative).c_str(), times), 0);
  }

  std::string base_, c_, d_, old_cwd_;
};

}  // namespace lexi

// RunProgram with the helper program fs_child as the child.
#include "common/fs/child_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lexi {
namespace {

namespace fs = std::filesystem;

// Runs real child processes through RunProgram and compares the reported outcome with the way each
// child ended or failed to start. Each test gets a fresh directory under /tmp, which holds the
// files the child writes, the decoy programs, and the SHELL_RAN marker that appears only if a
// shell interpreted an argument or script. SetUp saves PATH and TearDown puts it back, because
// some tests replace it for the whole process.
class ChildProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lexi_child_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Copied into a string because a later setenv may invalidate the pointer getenv returned.
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
  }
  void TearDown() override {
    if (saved_path_) {
      setenv("PATH", saved_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    fs::remove_all(dir_);
  }

  // The argument vector the child wrote to `file`.
  static std::vector<std::string> ReadArgs(const std::string& file) {
    // Arguments are split at NUL bytes, so newlines and empty arguments survive: "a", NUL, NUL
    // gives {"a", ""}. A file that can't be opened gives an empty vector.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
  }

  void WriteFile(const std::string& name, const std::string& text, fs::perms perms) {
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // permissions change and before anything tries to run it.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    fs::permissions(dir_ + "/" + name, perms);
  }

  std::string dir_;
  // Empty when PATH was not set at all, which TearDown keeps distinct from a PATH set to "".
  std::optional<std::string> saved_path_;
};

TEST_F(ChildProgramTest, ArgumentsArriveByteForByte) {
  const std::string out = dir_ + "/args.out";
  const std::vector<std::string> args = {
      LEXI_FS_CHILD, "args", out,
      "two words", "  edges  ", "", "'single'", "\"double\"", "back\\slash", "$HOME", "`id`",
      "$(id)", "; touch " + dir_ + "/SHELL_RAN", "a | b", "a && b", "*", "~", "#not a comment",
      "tab\there", "line\nbreak", "\x82\xff bytes",
  };
  const ProgramOutcome outcome = RunProgram(args);
  EXPECT_EQ(outcome.kind, ProgramOutcome::kExited);
  EXPECT_EQ(outcome.status, 0);
  // The child records its whole argument vector, program path included, so the comparison is with
  // all of args.
  EXPECT_EQ(ReadArgs(out), args);
  EXPECT_FALSE(fs::exists(dir_ + "/SHELL_RAN"));
}

TEST_F(ChildProgramTest, HowTheChildEnded) {
  ProgramOutcome outcome = RunProgram({LEXI_FS_CHILD, "exitcode", "7"});
  EXPECT_EQ(outcome.kind, ProgramOutcome::kExited);
  EXPECT_EQ(outcome.status, 7);
  // For kSignalled, status holds the signal number instead of an exit code.
  outcome = RunProgram({LEXI_FS_CHILD, "raise", std::to_string(SIGTERM)});
  EXPECT_EQ(outcome.kind, ProgramOutcome::kSignalled);
  EXPECT_EQ(outcome.status, SIGTERM);
}

TEST_F(ChildProgramTest, CtrlCEndsTheChildNotTheCaller) {
  struct sigaction before = {};
  // A null new action only reads the current handling.
  sigaction(SIGINT, nullptr, &before);
  // The caller's SIGINT is held off while the child runs: this test process would end otherwise.
  ProgramOutcome outcome = RunProgram({LEXI_FS_CHILD, "interrupt-parent"});
  EXPECT_EQ(outcome.kind, ProgramOutcome::kExited);
  EXPECT_EQ(outcome.status, 0);
  // The child itself has the default handling: SIGINT ends it.
  outcome = RunProgram({LEXI_FS_CHILD, "raise", std::to_string(SIGINT)});
  EXPECT_EQ(outcome.kind, ProgramOutcome::kSignalled);
  EXPECT_EQ(outcome.status, SIGINT);
  struct sigaction after = {};
  sigaction(SIGINT, nullptr, &after);
  // The handler must be back in place after a normal exit and after a child killed by a signal.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ChildProgramTest, BareNameIsLookedForOnPath) {
  const fs::path child(LEXI_FS_CHILD);
  const std::string out = dir_ + "/args.out";
  // The test directory comes first, so the search meets the non-executable decoy before the real
  // helper.
  setenv("PATH", (dir_ + ":" + child.parent_path().string()).c_str(), 1);
  // A file of that name that may not be executed is passed over.
  WriteFile(child.filename(), "x", fs::perms::owner_read | fs::perms::owner_write);
  const ProgramOutcome outcome = RunProgram({child.filename(), "args", out, "x y"});
  EXPECT_EQ(outcome.kind, ProgramOutcome::kExited);
  // The child sees the bare name as its first argument, not the path where it was found.
  EXPECT_EQ(ReadArgs(out), (std::vector<std::string>{child.filename(), "args", out, "x y"}));
}

TEST_F(ChildProgramTest, ProgramsThatCannotRun) {
  // With only this directory on PATH, a bare "plain" is found but can't be executed, so the result
  // is EACCES, while an unknown name gives ENOENT.
  setenv("PATH", dir_.c_str(), 1);
  // Executable but no program: a shell would run it and leave the marker file.
  WriteFile("script", "touch " + dir_ + "/SHELL_RAN\n", fs::perms::owner_all);
  WriteFile("plain", "x", fs::perms::owner_read | fs::perms::owner_write);
  const struct {
    std::vector<std::string> args;
    ProgramOutcome::Kind kind;
    int error;
  } cases[] = {
      {{"/nonexistent/program"}, ProgramOutcome::kNotFound, ENOENT},
      {{"no-such-program-anywhere"}, ProgramOutcome::kNotFound, ENOENT},
      {{""}, ProgramOutcome::kNotFound, ENOENT},
      {{}, ProgramOutcome::kFailed, EINVAL},
      {{"plain"}, ProgramOutcome::kFailed, EACCES},
      {{dir_ + "/plain"}, ProgramOutcome::kFailed, EACCES},
      {{dir_ + "/script"}, ProgramOutcome::kFailed, ENOEXEC},
      {{"script"}, ProgramOutcome::kFailed, ENOEXEC},
      {{dir_}, ProgramOutcome::kFailed, EACCES},  // a directory
  };
  for (const auto& c : cases) {
    // The case with no arguments has no args[0] to print.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const ProgramOutcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.error, c.error);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/SHELL_RAN"));
}

}  // namespace
}  // namespace lexi

/*
 * Checks exit codes, end-of-program hooks, the command tail, signal cleanup and the program's DOS
 * path. What ends a process is tested in a helper program: RunChild starts it, collects its output
 * through a pipe and returns its exit code. The signal test starts the helper itself, because it
 * must send the signal while the child is still running. The other tests call InitProcess directly
 * with their own argument vectors.
 */
#include "common/fs/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lexi {
namespace {

struct ChildResult {
  int exit_code = -1;
  std::string out;
};

// Runs the helper program with `args` and collects its standard output and exit code.
ChildResult RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = LEXI_FS_CHILD;
  argv.push_back(program.data());
  // execv wants writable strings, so the pointers go into this copy, which must outlive the call.
  std::vector<std::string> copy = args;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails; 127 is the shell's code for a command that could not be run.
    _exit(127);
  }
  // While the parent held a write end, read would never report the end of the output.
  close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after the output is drained, since a child that fills the pipe would block and
  // never exit.
  waitpid(pid, &status, 0);
  // Adding 1000 keeps death by a signal apart from real exit codes, which end at 255.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

TEST(ProcessTest, SetExitCodeThenNormalEndGivesThatCode) {
  EXPECT_EQ(RunChild({"exitcode", "255"}).exit_code, 255);
  EXPECT_EQ(RunChild({"exitcode", "254"}).exit_code, 254);
  EXPECT_EQ(RunChild({"exitcode", "510"}).exit_code, 254);  // low 8 bits
}

TEST(ProcessTest, EndProgramRunsHooksLastFirstAndFlushes) {
  std::string file =
      std::filesystem::temp_directory_path() / ("lexi_end_" + std::to_string(getpid()));
  ChildResult result = RunChild({"end", "7", file});
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(result.out, "ending\nlast registered runs first\n");
  // The hook registered first must run too, after the one that printed.
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove(file);
}

TEST(ProcessTest, CommandTailCases) {
  // Each argument gets a space in front, so " /X" ends up with two. The tail with 130 letters
  // would be 136 characters, too long for a DOS command tail, and comes back empty, while the
  // upper-case command line stays whole.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"tail"}, "[ tail]\n[TAIL]\n"},
      {{"tail", " /X"}, "[ tail  /X]\n[TAIL  /X]\n"},
      {{"tail", "/fDocs", "word"}, "[ tail /fDocs word]\n[TAIL /FDOCS WORD]\n"},
      {{"tail", std::string(130, 'a')}, "[]\n[TAIL " + std::string(130, 'A') + "]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunChild(c.args).out, c.out);
}

TEST(ProcessTest, CommandTailEmptyWithoutArguments) {
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  InitProcess(1, argv);
  EXPECT_EQ(CommandTail(), "");
  EXPECT_EQ(CommandLine(), "");
  char x[] = "/x";
  char* argv2[] = {name, x, nullptr};
  // A second call replaces the arguments of the first.
  InitProcess(2, argv2);
  EXPECT_EQ(CommandTail(), " /x");
}

TEST(ProcessTest, SignalRunsCleanupsAndExits128PlusSignal) {
  std::string file =
      std::filesystem::temp_directory_path() / ("lexi_sig_" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::string program = LEXI_FS_CHILD;
    execl(program.c_str(), program.c_str(), "signal", file.c_str(), nullptr);
    _exit(127);
  }
  close(pipe_fds[1]);
  char buffer[16];
  ASSERT_GT(read(pipe_fds[0], buffer, sizeof buffer), 0);  // "ready": handlers are installed
  close(pipe_fds[0]);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // 128 + 15 = 143. The child must exit by itself with this code, not be killed by the signal.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ProcessTest, ProgramPathIsUpperCaseDosPath) {
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  InitProcess(1, argv);
  std::string path = ProgramPath();
  ASSERT_GE(path.size(), 3u);
  // The program's host path is expressed on drive C:, in upper case throughout.
  EXPECT_EQ(path.substr(0, 3), "C:\\");
  for (char c : path) EXPECT_FALSE(c >= 'a' && c <= 'z') << path;
}

}  // namespace
}  // namespace lexi

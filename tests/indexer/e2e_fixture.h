// A private machine for one end-to-end run of leximill (or lexiseek): C: (and D:) mapped by LEXIDRIVES to fresh
// temporary directories, a private TMPDIR, documents written with fixed modification times, the
// program run as a child process with its output redirected to a file (or under ptrace, to
// interrupt it at a chosen moment), and the installed database read back through the table
// store.
#pragma once

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "indexdb/schema.h"
#include "indexdb/table_store.h"

namespace lexi {

struct RunResult {
  int exit_code = -1;
  std::string output;              // standard output as written, UTF-8
  std::vector<std::string> lines;  // output lines, the leading time of day as "hh:mm:ss"
};

class LeximillFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lexi_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    for (const char* dir : {"c", "d", "tmp"}) Mkdir(dir);
  }

  void TearDown() override {
    std::error_code ignored;
    for (auto& e : std::filesystem::recursive_directory_iterator(
             base_, std::filesystem::directory_options::skip_permission_denied, ignored)) {
      if (!e.is_symlink()) chmod(e.path().c_str(), 0755);
    }
    std::filesystem::remove_all(base_, ignored);
  }

  std::string Host(const std::string& relative) const { return base_ + "/" + relative; }

  void Mkdir(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }

  // Writes a file (creating its directories) dated 2024-03-05 10:20 unless told otherwise.
  void Write(const std::string& relative, const std::string& bytes, int day = 5,
             int minute = 20) const {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    {
      std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    struct tm local = {};
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = day;
    local.tm_hour = 10;
    local.tm_min = minute;
    local.tm_isdst = -1;
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    times[0].tv_usec = times[1].tv_usec = 0;
    utimes(Host(relative).c_str(), times);
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

  // Runs build/leximill with `args` in host directory `cwd` (relative to the base).
  RunResult Run(const std::vector<std::string>& args, const std::string& cwd = "c",
                const std::string& extra_env = "") const {
    return RunProgram("leximill", args, cwd, extra_env);
  }

  // Runs build/`program` the same way, with `input` as its standard input (empty: /dev/null).
  RunResult RunProgram(const std::string& program_name, const std::vector<std::string>& args,
                       const std::string& cwd = "c", const std::string& extra_env = "",
                       const std::string& input = "") const {
    if (!input.empty()) {
      std::ofstream in(Host("in.txt"), std::ios::binary | std::ios::trunc);
      in << input;
    }
    pid_t pid = fork();
    if (pid == 0) ExecProgram(program_name, args, cwd, extra_env, !input.empty());
    int status = 0;
    waitpid(pid, &status, 0);
    return Collect(status);
  }

  // Runs leximill as Run does, under ptrace: as soon as the program has opened a file whose host
  // path ends in `opened` it gets signal `sig`, there and then. *reached tells whether that
  // happened; it is false as well where ptrace is not allowed (the caller then skips).
  RunResult RunSignalledAtOpen(const std::vector<std::string>& args, const std::string& opened,
                               int sig, bool* reached) const {
    *reached = false;
    pid_t pid = fork();
    if (pid == 0) {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(122);
      raise(SIGSTOP);
      ExecProgram("leximill", args, "c", "", false);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return Collect(status);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    bool entering = true;      // the next syscall stop is an entry
    bool at_target = false;    // inside the open of `opened`
    bool execed = false;       // the SIGTRAP after execve has been swallowed
    int deliver = 0;
    for (;;) {
      ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
      deliver = 0;
      if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) break;
      const int stop = WSTOPSIG(status);
      if (stop == (SIGTRAP | 0x80)) {
        if (entering) at_target = OpensFile(pid, opened);
        if (!entering && at_target) {
          *reached = true;
          syscall(SYS_tgkill, pid, pid, sig);
        }
        entering = !entering;
        continue;
      }
      if (stop == SIGTRAP && !execed) {
        execed = true;
        continue;
      }
      if (*reached && stop == sig) {
        ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
        waitpid(pid, &status, 0);
        break;
      }
      deliver = stop;  // any other signal goes on to the program
    }
    return Collect(status);
  }

  // Every FileInfo row of a database in ByName order.
  std::vector<FileInfoRow> FileRows(const std::string& relative, const char* index = kByName) {
    std::vector<FileInfoRow> rows;
    TableStore store;
    int t = -1;
    Status s =
        store.OpenTable(Host(relative), kFileInfo, FileInfoLayout(), &t, OpenMode::kReadOnly);
    EXPECT_TRUE(s.ok()) << s.message();
    if (!s.ok()) return rows;
    EXPECT_TRUE(store.SetIndex(t, index).ok());
    EXPECT_TRUE(store.MoveFirst(t).ok());
    while (!store.AtEnd(t)) {
      FileInfoRow row;
      EXPECT_TRUE(ReadRow(store, t, &row).ok());
      rows.push_back(row);
      EXPECT_TRUE(store.MoveNext(t).ok());
    }
    return rows;
  }

  // Every WordRec row of a database in ByWord order.
  std::vector<WordRecRow> WordRows(const std::string& relative) {
    std::vector<WordRecRow> rows;
    TableStore store;
    int t = -1;
    Status s = store.OpenTable(Host(relative), kWordRec, WordRecLayout(), &t, OpenMode::kReadOnly);
    EXPECT_TRUE(s.ok()) << s.message();
    if (!s.ok()) return rows;
    EXPECT_TRUE(store.SetIndex(t, kByWord).ok());
    EXPECT_TRUE(store.MoveFirst(t).ok());
    while (!store.AtEnd(t)) {
      WordRecRow row;
      EXPECT_TRUE(ReadRow(store, t, &row).ok());
      rows.push_back(row);
      EXPECT_TRUE(store.MoveNext(t).ok());
    }
    return rows;
  }

  // "WORD:doc:item:count" for every word row, sentinel as "<255>:highest".
  std::vector<std::string> WordList(const std::string& relative) {
    std::vector<std::string> out;
    for (const WordRecRow& w : WordRows(relative)) {
      if (w.Word.Raw() == kSentinelWord) {
        out.push_back("<255>:" + std::to_string(w.DocNum));
      } else {
        out.push_back(w.Word.Get() + ":" + std::to_string(w.DocNum) + ":" +
                      std::to_string(w.SplitItem) + ":" + std::to_string(w.WordCt));
      }
    }
    return out;
  }

  // The child's side of a run: working directory, redirections (standard input from in.txt when
  // `with_input`), environment, the program.
  [[noreturn]] void ExecProgram(const std::string& program_name,
                                const std::vector<std::string>& args, const std::string& cwd,
                                const std::string& extra_env, bool with_input) const {
    const std::string out_path = Host("out.txt");
    const std::string in_path = Host("in.txt");
    if (chdir(Host(cwd).c_str()) != 0) _exit(120);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open(with_input ? in_path.c_str() : "/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<std::string> env = {"LEXIDRIVES=C=" + Host("c") + ";D=" + Host("d"),
                                    "PATH=/usr/bin:/bin", "TERM=dumb"};
    // `extra_env` replaces the private TMPDIR when it sets one.
    if (extra_env.rfind("TMPDIR=", 0) != 0) env.push_back("TMPDIR=" + Host("tmp"));
    if (!extra_env.empty()) env.push_back(extra_env);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::string(LEXI_BINARY_DIR) + "/" + program_name;
    std::vector<std::string> argv_s = {program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(121);
  }

  // The result of a run that ended with wait status `status`.
  RunResult Collect(int status) const {
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = Read("out.txt");
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ':') {
        line.replace(0, 8, "hh:mm:ss");
      }
      result.lines.push_back(line);
    }
    return result;
  }

  // At a syscall-entry stop of traced `pid`: whether the call opens a file whose path ends in
  // `suffix`.
  static bool OpensFile(pid_t pid, const std::string& suffix) {
    struct user_regs_struct regs = {};
    struct iovec io = {&regs, sizeof regs};
    if (ptrace(PTRACE_GETREGSET, pid, reinterpret_cast<void*>(NT_PRSTATUS), &io) != 0) {
      return false;
    }
#if defined(__x86_64__)
    const long call = static_cast<long>(regs.orig_rax);
    const uint64_t path = call == SYS_openat ? regs.rsi : call == SYS_open ? regs.rdi : 0;
#elif defined(__aarch64__)
    const long call = static_cast<long>(regs.regs[8]);
    const uint64_t path = call == SYS_openat ? regs.regs[1] : 0;
#else
    const uint64_t path = 0;
#endif
    if (path == 0) return false;
    char text[4096] = {};
    struct iovec local = {text, sizeof text - 1};
    struct iovec remote = {reinterpret_cast<void*>(path), sizeof text - 1};
    // Reads up to the end of the page the name lies on and beyond while the pages are mapped.
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0) {
      remote.iov_len = local.iov_len = 4096 - (path % 4096);
      if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0) return false;
    }
    const std::string name(text);
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }

  static bool HasLine(const RunResult& r, const std::string& line) {
    for (const std::string& l : r.lines) {
      if (l == line) return true;
    }
    return false;
  }

  static bool HasLineStarting(const RunResult& r, const std::string& prefix) {
    for (const std::string& l : r.lines) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::string base_;
};

}  // namespace lexi

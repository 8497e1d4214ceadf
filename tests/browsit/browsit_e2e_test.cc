// The browsit program run as a child with standard output not a terminal: the lines it prints,
// byte for byte, and its messages and exit codes for bad input and bad switches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the real browsit binary as a child process and checks its output, messages and exit codes.
// BrowsitRun gives each test a fresh directory, writes documents into it byte for byte, and has
// Run start the program with its streams redirected to files that are read back into a Result.
// BrowsitErrors builds on that fixture for a table of failing command lines, whose "@" signs are
// filled in with the directory.
struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps line ends as they are; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BrowsitRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/browsit_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before browsit starts.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // Runs browsit with `args`, stdin from /dev/null, stdout to `out_path` (a file of the test's
  // own unless given) and stderr to a file.
  Result Run(const std::vector<std::string>& args, std::string out_path = "") const {
    if (out_path.empty()) out_path = Path("stdout");
    const std::string err_path = Path("stderr");
    const pid_t pid = ::fork();
    // The child only redirects its streams and becomes browsit. If that fails it leaves through
    // _exit with 127, so it never returns into the test runner.
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // Holds bare pointers into program and args, which both outlive the execv call; the list
      // must end with a null pointer.
      std::vector<char*> argv;
      const std::string program = std::string(LEXI_BINARY_DIR) + "/browsit";
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    // A child killed by a signal is reported in the shell's manner: signal 11 gives 139, which no
    // expected code here equals.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Only the test's own file is read back; reading /dev/full would deliver zero bytes without
    // end.
    if (out_path == Path("stdout")) r.out = ReadAll(out_path);
    r.err = ReadAll(err_path);
    return r;
  }

  std::string dir_;
};

// Lines with every line end, a tab, control characters and upper-half characters.
const std::string kDocument =
    "title\r\n"
    "caf\x82\tau lait\r"
    "\x1b[31mred?\x01\n"
    "box \xC9\xCD\xBB\r\n"
    "last\x1A"
    "after the end\r\n";

TEST_F(BrowsitRun, PrintsTheItemsLinesAsUtf8) {
  Write("doc.txt", kDocument);
  // The range picks the second to fourth lines, which end in CR, LF and CR LF; the word after /H
  // leaves the printed text unchanged.
  Result r = Run({Path("doc.txt"), "/2-4", "/WRAP", "/H", "", "CAFE"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Code page 437 comes out as UTF-8: byte 82 as an accented e, C9 CD BB as box lines. The control
  // characters 1B and 01 appear as their visible symbols, an arrow and a face, and the tab stays a
  // tab.
  EXPECT_EQ(r.out,
            "caf\xC3\xA9\tau lait\n"
            "\xE2\x86\x90[31mred?\xE2\x98\xBA\n"
            "box \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n");
  EXPECT_EQ(r.err, "");

  r = Run({Path("doc.txt")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.substr(0, 6), "title\n");
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "last\n");  // character 26 ends the text

  // Past the end: nothing; partly past the end: what there is.
  EXPECT_EQ(Run({Path("doc.txt"), "/9-12"}).out, "");
  EXPECT_EQ(Run({Path("doc.txt"), "/5-12"}).out, "last\n");
  // An empty document is a success with no output, not an error.
  Write("empty.txt", "");
  r = Run({Path("empty.txt")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(BrowsitRun, LargeRangeOfAFileWithManyLines) {
  std::string text;
  std::string expected;
  for (int i = 1; i <= 30000; ++i) {
    const std::string line = "line " + std::to_string(i);
    // Odd lines end in CR LF and even ones in a lone CR, so a wrong count of either kind would
    // shift the range.
    text += line + (i % 2 ? "\r\n" : "\r");
    // Both ends of the range belong to it, which makes 9001 lines, each printed with a plain LF.
    if (i >= 12000 && i <= 21000) expected += line + "\n";
  }
  Write("big.txt", text);
  const Result r = Run({Path("big.txt"), "/12000-21000"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, expected);
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the test's directory
  int exit_code;
  std::string err_begins;  // "@" again for the directory
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class BrowsitErrors : public BrowsitRun, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  std::string Fill(std::string s) const {
    for (std::size_t at = s.find('@'); at != std::string::npos;
         at = s.find('@', at + dir_.size())) {
      s.replace(at, 1, dir_);
    }
    return s;
  }
};

TEST_P(BrowsitErrors, MessageAndExitCode) {
  // Both are made for each case, as every test has its own directory; only the cases that name
  // them use them.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ::mkdir(Path("folder").c_str(), 0755);
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(Fill(a));
  const Result r = Run(args);
  EXPECT_EQ(r.exit_code, GetParam().exit_code);
  // Just the beginning is compared, so the usage errors need not repeat the whole help text.
  const std::string begins = Fill(GetParam().err_begins);
  EXPECT_EQ(r.err.substr(0, begins.size()), begins) << r.err;
  // Errors must leave standard output empty, so that a reader of it never takes a message for
  // document text.
  EXPECT_EQ(r.out, "");
}

// Exit code 1 stands for a file that cannot be shown, 2 for a bad command line. The UnknownSwitch
// case names a missing file and still expects 2, so the switches have to be judged before the
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowsitErrors,
    ::testing::Values(
        ErrorCase{"MissingFile",
                  {"@/gone.txt", "/WRAP"},
                  1,
                  "browsit: @/gone.txt: No such file or directory\n"},
        ErrorCase{"Directory", {"@/folder"}, 1, "browsit: @/folder is a directory\n"},
        // Refused without waiting for a writer.
        ErrorCase{"Fifo", {"@/fifo", "/1-2"}, 1, "browsit: @/fifo is a pipe, not a file\n"},
        ErrorCase{"Device", {"/dev/null"}, 1, "browsit: /dev/null is a device, not a file\n"},
        ErrorCase{"UnknownSwitch",
                  {"@/gone.txt", "/PAGE"},
                  2,
                  "browsit: unknown switch /PAGE\nUsage: browsit FILE"},
        ErrorCase{"NoArguments", {}, 2, "browsit: no file given\nUsage: browsit FILE"},
        // A control character in a name never reaches a terminal on stderr as itself.
        ErrorCase{"ControlCharacterInAName", {"@/\x1b[2Jx"}, 1,
                  "browsit: @/?[2Jx: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(BrowsitRun, HelpGoesToStandardOutput) {
  const Result r = Run({"/?"});
  EXPECT_EQ(r.exit_code, 0);
  // 19 is the length of the compared text; the rest of the help is left open.
  EXPECT_EQ(r.out.substr(0, 19), "Usage: browsit FILE");
  EXPECT_EQ(r.err, "");
}

TEST_F(BrowsitRun, AFullDiskIsAnError) {
  Write("doc.txt", kDocument);
  // Each write to /dev/full fails with "no space left", so the program has to notice the failed
  // write, even one that only shows up when buffered output is flushed.
  const Result full = Run({Path("doc.txt")}, "/dev/full");
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.err, "browsit: cannot write the output: No space left on device\n");
}

TEST_F(BrowsitRun, UnreadableFile) {
  // Permission bits do not stop root, so the expected error could not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  Write("doc.txt", kDocument);
  ::chmod(Path("doc.txt").c_str(), 0);
  const Result r = Run({Path("doc.txt")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "browsit: " + Path("doc.txt") + ": Permission denied\n");
}

}  // namespace

// BuildSwitchLine and the init-file collector, on a private C: drive in a temporary directory
// (and a D: drive holding the test program, which is its own directory).
#include "common/switches/switch_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/console/console.h"
#include "common/fs/drives.h"
#include "common/fs/process.h"

namespace lexi {
namespace {

namespace fs = std::filesystem;

// The default init file of these tests (never present in the program's directory), and the one
// the program-directory tests put there; distinct so that tests running at once never meet.
constexpr char kInit[] = "TXTPROG.INI";
constexpr char kProgInit[] = "TXTPDIR.INI";

// Gives a case its own C: root, which is also the working directory, with C:\CFG as the whole PATH
// and D: as the program's directory. An init file can thus be found by each of the three routes
// without touching the user's own files.
class SwitchLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/switch_line_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    c_ = root_ / "c";
    fs::create_directories(c_ / "CFG");
    exe_dir_ = fs::read_symlink("/proc/self/exe").parent_path();
    old_cwd_ = fs::current_path();
    // Saved before the first setenv below; a later Save would record the test's value and TearDown
    // would restore that.
    Save("LEXIDRIVES");
    Save("PATH");
    Save("VEXLO");
    Save("TXTPROG");
    Save("TXTPDIR");
    setenv("LEXIDRIVES", ("C=" + c_.string() + ";D=" + exe_dir_.string()).c_str(), 1);
    setenv("PATH", (c_ / "CFG").c_str(), 1);
    unsetenv("VEXLO");
    unsetenv("TXTPROG");
    unsetenv("TXTPDIR");
    fs::current_path(c_);
    ResetDrivesFromEnvironment();
    UseHeadlessConsole(false);
    Build({}, true);  // records the program's path; prints nothing (no init file yet)
  }

  void TearDown() override {
    // Leave the private directory before it is deleted: with a removed working directory, the
    // current_path() call in the next SetUp would fail.
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : saved_) {
      if (value.has_value()) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // Has to follow the loop above, so that the drives are set up from the restored LEXIDRIVES and
    // not from the private one.
    ResetDrivesFromEnvironment();
    // With an error_code the removals report failure instead of throwing, so one file that cannot
    // be removed does not keep the rest from being tried.
    std::error_code ec;
    fs::remove_all(root_, ec);
    for (const fs::path& file : program_dir_files_) fs::remove(file, ec);
  }

  // Keeps "not set" (nullopt) apart from "set to an empty string", because TearDown must unset the
  // one and set the other.
  void Save(const std::string& name) {
    const char* v = getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }

  // Writes a file into the program's directory, removed again when the case ends.
  void WriteInProgramDir(const std::string& name, const std::string& text) {
    // Noted before it is written, so that TearDown removes the file even if the write stops
    // halfway.
    program_dir_files_.push_back(exe_dir_ / name);
    Write(exe_dir_ / name, text);
  }

  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // BuildSwitchLine for a program run with `args`.
  static std::string Build(std::vector<std::string> args, bool keep_case,
                           const char* default_init = kInit, bool honour_no_init = true) {
    // The pointers refer to the strings in `args` and `program`. Both are local to this call, so
    // they stay valid until BuildSwitchLine has returned, and taking `args` by value makes them
    // writable as argv requires.
    std::vector<char*> argv;
    std::string program = "prog";
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    InitProcess(static_cast<int>(argv.size()), argv.data());
    return BuildSwitchLine(keep_case, default_init, honour_no_init);
  }

  fs::path root_, c_, exe_dir_, old_cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::vector<fs::path> program_dir_files_;
};

TEST_F(SwitchLineTest, NothingButTheCommandLine) {
  EXPECT_EQ(Build({"/fdocs"}, false), "/FDOCS");
  EXPECT_EQ(Build({"/fdocs", "word"}, true), "/fdocs word");
  EXPECT_EQ(Build({}, true), "");
  EXPECT_EQ(PrintedText(), "");  // a missing default init file is skipped in silence
  EXPECT_EQ(InitFileName(), "");
}

// /FDocs stands before the first section and applies, without its blanks; /TOP=5 belongs to
// [OTHER] and is dropped; /TOP=20 applies because [txtpdir] matches the init file's base name in
// either case. The last three lines do not start with "/" and are ignored.
TEST_F(SwitchLineTest, InitFileInProgramDirectoryAppliesItsSections) {
  WriteInProgramDir(kProgInit,
        ";comment\r\n  /FDocs  \r\n[OTHER]\r\n/TOP=5\r\n[txtpdir]\r\n/TOP=20\r\n'x\r\n:y\r\nnot a switch\r\n");
  EXPECT_EQ(Build({"/x"}, true, kProgInit), "/FDocs /TOP=20 /x");
  EXPECT_EQ(PrintedText(), "Reading D:\\TXTPDIR.INI...\n");
  EXPECT_EQ(InitFileName(), "D:\\TXTPDIR.INI");
  EXPECT_EQ(Build({"/x"}, false, kProgInit), "/FDOCS /TOP=20 /X");
}

// The variable read is named like the default init file without its extension. All three settings
// stay in the line, in this order; none replaces another here.
TEST_F(SwitchLineTest, EnvironmentComesBetweenInitFileAndCommandLine) {
  Write(c_ / kInit, "/TOP=10\n");
  setenv("TXTPROG", "/TOP=30", 1);
  EXPECT_EQ(Build({"/TOP=40"}, false), "/TOP=10 /TOP=30 /TOP=40");
}

TEST_F(SwitchLineTest, HelpStopsEverything) {
  // A missing file named by VEXLO produces a message, so the empty output below shows that help
  // ended the work before the init file was looked for.
  setenv("VEXLO", "MISSING.INI", 1);
  EXPECT_EQ(Build({"/FDOCS", "/?"}, false), "/?");
  EXPECT_EQ(Build({"/help"}, true), "/?");
  EXPECT_EQ(PrintedText(), "");
  EXPECT_EQ(Build({"/HELPME"}, false), "/HELPME");  // not the word /HELP
  EXPECT_EQ(PrintedText(), "Init file MISSING.INI could not be found.  Skipping.\n");
}

// Each file holds one switch of its own, so the start of the result tells which file was read. In
// "/XC:/IDX/STOP.TXT" the name begins after the inner "/I": DX/STOP.TXT, found from the working
// directory.
TEST_F(SwitchLineTest, WhichInitFileIsRead) {
  Write(c_ / kInit, "/DEFAULT\n");
  Write(c_ / "MY.INI", "/MINE\n");
  Write(c_ / "CFG" / "ONPATH.INI", "/ONPATH\n");
  Write(c_ / "DX" / "STOP.TXT", "/STOPFILE\n");
  const struct {
    std::vector<std::string> args;
    // When false, "/-I" no longer suppresses the default file, though it still appears in the
    // resulting line.
    bool honour;
    std::string want;
  } cases[] = {
      {{}, true, "/DEFAULT "},
      {{"/-I", "/IMY.INI"}, true, "/MINE /-I /IMY.INI"},
      {{"/IMY.INI", "/-I"}, true, "/MINE /IMY.INI /-I"},  // /-I only sets the name before the scan
      {{"/INULL"}, true, "/INULL"},
      {{"/inul:"}, true, "/INUL:"},
      {{"/-I"}, true, "/-I"},
      {{"/-I"}, false, "/DEFAULT /-I"},
      {{"/IMY.INI", "/INULL"}, true, "/IMY.INI /INULL"},  // the last one wins
      {{"/IONPATH.INI"}, true, "/ONPATH /IONPATH.INI"},
      {{"/IONPATH.INI=x"}, true, "/ONPATH /IONPATH.INI=X"},  // cut before "="
      {{"/XC:/IDX/STOP.TXT"}, true, "/STOPFILE /XC:/IDX/STOP.TXT"},  // "/I" inside a word
      {{"/IMY"}, true, "/DEFAULT /IMY"},  // no "." and not NULL: changes nothing
  };
  for (const auto& c : cases) {
    UseHeadlessConsole(true);
    EXPECT_EQ(Build(c.args, false, kInit, c.honour), c.want) << c.want;
  }
}

TEST_F(SwitchLineTest, MessagesAndTheirConditions) {
  Write(c_ / "MY.INI", "/MINE\n");
  // A missing file that was asked for costs a message, but the switch naming it stays in the line.
  EXPECT_EQ(Build({"/IC:\\CFG\\NONE.INI"}, false), "/IC:\\CFG\\NONE.INI");
  EXPECT_EQ(PrintedText(), "Init file C:\\CFG\\NONE.INI could not be found.  Skipping.\n");
  EXPECT_EQ(InitFileName(), "");

  // This call also empties the recorded text; otherwise the message checked above would still be
  // there and the next check would fail.
  UseHeadlessConsole(false);
  Build({"/IC:\\CFG\\NONE.INI", "/Q"}, false);
  EXPECT_EQ(PrintedText(), "");

  UseHeadlessConsole(true);
  Build({"/IC:\\CFG\\NONE.INI"}, false);
  EXPECT_EQ(PrintedText(), "");

  UseHeadlessConsole(false);
  Build({"/INOWHERE.INI"}, false);
  EXPECT_EQ(PrintedText(), "Init file NOWHERE.INI could not be found.  Skipping.\n");

  UseHeadlessConsole(false);
  EXPECT_EQ(Build({"/IC:\\MY.INI"}, false), "/MINE /IC:\\MY.INI");
  EXPECT_EQ(PrintedText(), "Reading C:\\MY.INI...\n");

  // /Q silences the "Reading" message too, not just the one about a missing file.
  UseHeadlessConsole(false);
  Build({"/IMY.INI", "/Q"}, false);
  EXPECT_EQ(PrintedText(), "");
}

// A bare name from VEXLO is searched for along PATH, and the message shows the full DOS name that
// was found. Unlike the default init file, a missing one is reported.
TEST_F(SwitchLineTest, VexloNamesTheInitFile) {
  Write(c_ / "CFG" / "ONPATH.INI", "/ONPATH\n");
  setenv("VEXLO", "ONPATH.INI", 1);
  EXPECT_EQ(Build({"/A"}, false), "/ONPATH /A");
  EXPECT_EQ(PrintedText(), "Reading C:\\CFG\\ONPATH.INI...\n");
  UseHeadlessConsole(false);
  setenv("VEXLO", "GONE.INI", 1);
  EXPECT_EQ(Build({"/A"}, false), "/A");
  EXPECT_EQ(PrintedText(), "Init file GONE.INI could not be found.  Skipping.\n");
}

TEST_F(SwitchLineTest, InitFileWritableByAnyoneIsNotRead) {
  Write(c_ / kInit, "/PLANTED\n");
  // Setting the mode directly keeps the umask out of it. The file still belongs to the user
  // running the test, so the write bit alone causes the refusal.
  fs::permissions(c_ / kInit, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(Build({"/A"}, false), "/A");
  EXPECT_EQ(PrintedText(),
            "Init file C:\\TXTPROG.INI is not owned by you or is writable by anyone.  Skipping.\n");
  EXPECT_EQ(InitFileName(), "");
  // Headless mode drops the message but not the refusal: /PLANTED must stay out here as well.
  UseHeadlessConsole(true);
  EXPECT_EQ(Build({"/A"}, false), "/A");
  EXPECT_EQ(PrintedText(), "");
}

// The single word is 132 characters long. Its length overrides keep_case, which is true here and
// would otherwise leave the letters as they are.
TEST_F(SwitchLineTest, TooLongCommandTailIsUpperCased) {
  const std::string long_word = "/x" + std::string(130, 'a');
  std::string want = long_word;
  for (char& ch : want) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(Build({long_word}, true), want);
}

// Lines count until the first section header and again under the collector's own section.
// "[LEXISEEK] x" does not match because of the text after the bracket, yet it still ends the
// opening part, so the "/a" after it is lost.
TEST(InitSwitchCollectorTest, Table) {
  const struct {
    std::vector<std::string> lines;
    bool keep_case;
    std::string want;
  } cases[] = {
      {{";comment", "/FDOCS", "[OTHER]", "/TOP=5", "[LEXISEEK]", "/TOP=20"}, true, "/FDOCS /TOP=20 "},
      {{"/a /b", "[lexiseek]", "/c"}, true, "/a /b /c "},
      {{"/a", "[lexiseek]", "/c"}, false, "/A /C "},
      {{"[LEXISEEK] x", "/a"}, false, ""},
      {{"", "   ", "  /x  ", "x/y", "'/z", ":/z", ";/z"}, false, "/X "},
      {{"[OTHER]", "/a", "[LEXISEEK]", "/b", "[MORE]", "/c"}, false, "/B "},
      {{"\t/a"}, false, ""},  // a tab is not a blank: the line does not start with "/"
  };
  for (const auto& c : cases) {
    // A new collector for each case, as both the text and the current section carry over from one
    // AddLine to the next.
    InitSwitchCollector collector("lexiseek", c.keep_case);
    for (const std::string& line : c.lines) collector.AddLine(line);
    EXPECT_EQ(collector.text(), c.want);
  }
}

}  // namespace
}  // namespace lexi

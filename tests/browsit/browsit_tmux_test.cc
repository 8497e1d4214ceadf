// browsit on a real terminal: an 80 x 25 pane of a private tmux server runs it on a fixture;
// the screen is read back with capture-pane (with and without colours), keys and mouse reports
// are sent into the pane, and the pane's terminal modes (stty -g) must be the same after every
// way the program ends. Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/shell_support.h"

namespace {

using lexi::testing::HaveTmux;
using lexi::testing::Quote;
using lexi::testing::Shell;

class Pane {
 public:
  // Waits for Enter (so that the modes can be read first), runs `command`, shows its exit code
  // and stays open.
  explicit Pane(const std::string& command) {
    socket_ = "lexi_browsit_" + std::to_string(::getpid()) + "_" + std::to_string(++count_);
    const std::string inner = "read x; " + command + "; echo EXIT=$?; exec cat";
    Tmux("new-session -d -x 80 -y 25 -s t " + Quote("sh -c " + Quote(inner)));
    tty_ = Trim(Tmux("display -p -t t '#{pane_tty}'"));
  }
  ~Pane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) {
    return Shell("TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t t " + keys); }
  void Literal(const std::string& bytes) { Tmux("send-keys -t t -l " + Quote(bytes)); }
  std::string Screen() { return Tmux("capture-pane -p -t t"); }
  std::string ColourScreen() { return Tmux("capture-pane -e -p -t t"); }
  std::string Modes() { return Trim(Shell("stty -g -F " + tty_ + " 2>&1")); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const std::string screen = Screen();
    std::size_t start = 0;
    while (start < screen.size() && rows.size() < 25) {
      std::size_t end = screen.find('\n', start);
      if (end == std::string::npos) end = screen.size();
      rows.push_back(screen.substr(start, end - start));
      start = end + 1;
    }
    rows.resize(25);
    return rows;
  }

  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      ::usleep(25000);
    }
    ADD_FAILURE() << "never showed: " << text << "\n" << Screen();
    return false;
  }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
  }
  static inline int count_ = 0;
  std::string socket_;
  std::string tty_;
};

class BrowsitTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/browsit_tmux_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // 200 lines; the item 120-130 holds the words.
    std::ofstream doc(dir_ + "/big.txt", std::ios::binary);
    for (int i = 1; i <= 200; ++i) {
      doc << "line " << i;
      if (i == 122) doc << " the dogs and a hotdog";
      if (i == 127) doc << " a cat and Dogged";
      doc << (i % 3 ? "\r\n" : "\n");
    }
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string Browsit(const std::string& args) const {
    return std::string(LEXI_BINARY_DIR) + "/browsit " + args;
  }

  std::string dir_;
};

TEST_F(BrowsitTmux, ShowsASplitItemWithItsMarksAndRestoresTheTerminal) {
  // As the searcher starts it: the words after an empty-looking double blank.
  Pane pane(Browsit(Quote(dir_ + "/big.txt") + " /120-130 /WRAP /H '' DOG CAT"));
  const std::string before = pane.Modes();
  ASSERT_FALSE(before.empty());
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Item 120-130   Line 120"));
  EXPECT_NE(pane.Modes(), before);
  std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0].substr(0, dir_.size() + 9), " " + dir_ + "/big.txt");
  EXPECT_EQ(rows[1], "line 120");
  EXPECT_EQ(rows[3], "line 122 the dogs and a hotdog");
  EXPECT_EQ(rows[23], "line 142");
  EXPECT_EQ(rows[24].substr(0, 9), " Esc Quit");
  // Colours: the marks on word beginnings, the lines after the item dimmed.
  const std::string colours = pane.ColourScreen();
  EXPECT_NE(colours.find("\x1b[30m\x1b[43mdogs\x1b[37m\x1b[40m and a hotdog"), std::string::npos)
      << colours;
  EXPECT_NE(colours.find("\x1b[30m\x1b[42mcat\x1b[37m\x1b[40m and \x1b[30m\x1b[43mDogged"),
            std::string::npos)
      << colours;
  EXPECT_NE(colours.find("\x1b[90mline 131"), std::string::npos) << colours;

  pane.Keys("PageDown");
  ASSERT_TRUE(pane.WaitFor("Line 143"));
  pane.Keys("g");
  ASSERT_TRUE(pane.WaitFor("Go to line:"));
  pane.Keys("7 Enter");
  ASSERT_TRUE(pane.WaitFor("Line 7 "));
  pane.Keys("n");
  ASSERT_TRUE(pane.WaitFor("Line 122"));
  pane.Literal("\x1b[<65;10;5M");  // the wheel, one notch down
  ASSERT_TRUE(pane.WaitFor("Line 125"));
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor("EXIT=0"));
  // The text stays and the key row is given back: the shell's line ends there and scrolls.
  rows = pane.Rows();
  EXPECT_EQ(rows[0], "line 125");
  EXPECT_EQ(rows[22], "line 147");
  EXPECT_EQ(rows[23], "EXIT=0");
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(BrowsitTmux, ABadFileWaitsForAKey) {
  Pane pane(Browsit(Quote(dir_ + "/gone.txt")));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Press any key"));
  EXPECT_EQ(pane.Rows()[2], " " + dir_ + "/gone.txt: No such file or directory");
  ::usleep(200000);
  EXPECT_EQ(pane.Screen().find("EXIT="), std::string::npos);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitFor("EXIT=1"));
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(BrowsitTmux, CtrlCEndsWithTheTerminalRestored) {
  // The shell around it ignores Ctrl+C, so that the pane stays to be read.
  Pane pane("trap '' INT; " + Browsit(Quote(dir_ + "/big.txt")));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Line 1 "));
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitFor("EXIT=130"));
  EXPECT_EQ(pane.Modes(), before);
}

}  // namespace

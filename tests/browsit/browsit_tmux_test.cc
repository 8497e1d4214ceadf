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
using lexi::testing::TmuxSession;

// Put before a command, the pane waits for Enter before it runs it, so that the terminal's modes
// can be read first.
const std::string kAfterEnter = "read x; ";

// Polls until `text` shows; a failure shows what the screen held.
::testing::AssertionResult WaitFor(TmuxSession& pane, const std::string& text) {
  std::string screen;
  if (pane.WaitFor(text, &screen)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never showed: " << text << "\n" << screen;
}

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
  TmuxSession pane(kAfterEnter +
                   Browsit(Quote(dir_ + "/big.txt") + " /120-130 /WRAP /H '' DOG CAT"));
  const std::string before = pane.Modes();
  ASSERT_FALSE(before.empty());
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Item 120-130   Line 120"));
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
  ASSERT_TRUE(WaitFor(pane, "Line 143"));
  pane.Keys("g");
  ASSERT_TRUE(WaitFor(pane, "Go to line:"));
  pane.Keys("7 Enter");
  ASSERT_TRUE(WaitFor(pane, "Line 7 "));
  pane.Keys("n");
  ASSERT_TRUE(WaitFor(pane, "Line 122"));
  pane.Keys("\x1b[<65;10;5M", true);  // the wheel, one notch down
  ASSERT_TRUE(WaitFor(pane, "Line 125"));
  pane.Keys("q");
  ASSERT_TRUE(WaitFor(pane, "EXIT=0"));
  // The text stays and the key row is given back: the shell's line ends there and scrolls.
  rows = pane.Rows();
  EXPECT_EQ(rows[0], "line 125");
  EXPECT_EQ(rows[22], "line 147");
  EXPECT_EQ(rows[23], "EXIT=0");
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(BrowsitTmux, ABadFileWaitsForAKey) {
  TmuxSession pane(kAfterEnter + Browsit(Quote(dir_ + "/gone.txt")));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Press any key"));
  EXPECT_EQ(pane.Rows()[2], " " + dir_ + "/gone.txt: No such file or directory");
  ::usleep(200000);
  EXPECT_EQ(pane.Screen().find("EXIT="), std::string::npos);
  pane.Keys("x");
  ASSERT_TRUE(WaitFor(pane, "EXIT=1"));
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(BrowsitTmux, CtrlCEndsWithTheTerminalRestored) {
  // The shell around it ignores Ctrl+C, so that the pane stays to be read.
  TmuxSession pane(kAfterEnter + "trap '' INT; " + Browsit(Quote(dir_ + "/big.txt")));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Line 1 "));
  pane.Keys("C-c");
  ASSERT_TRUE(WaitFor(pane, "EXIT=130"));
  EXPECT_EQ(pane.Modes(), before);
}

}  // namespace

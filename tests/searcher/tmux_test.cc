// lexiseek on a real terminal: the program runs in an 80 x 25 tmux pane on a private tmux server,
// keys are typed into the pane and the screen is read back with capture-pane (with its colours
// where they matter). Skipped when tmux is not installed.
#include <gtest/gtest.h>

#include <string>

#include "tests/indexer/e2e_fixture.h"
#include "tests/shell_support.h"

namespace lexi {
namespace {

using lexi::testing::HaveTmux;
using lexi::testing::Quote;
using lexi::testing::TmuxSession;

// The spinner's glyphs as the terminal shows them (UTF-8), and "." for its first step.
bool IsSpinnerGlyph(const std::string& cell) {
  return cell == "." || cell == "\xE2\x96\x91" || cell == "\xE2\x96\x92" ||
         cell == "\xE2\x96\x93" || cell == "\xE2\x96\x88";
}

class LexiseekTmux : public LeximillFixture {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    LeximillFixture::SetUp();
    std::string text;
    for (int i = 0; i < 60; ++i) text += "cat" + std::string(1, static_cast<char>('a' + i % 26)) +
                                         std::string(1, static_cast<char>('a' + i / 26)) + " ";
    Write("c/docs/a.txt", "dog dog " + text + "\r\n");
    Write("c/IDX.CTL", "C:\\DOCS\\A.TXT A\r\n");
    RunResult r = Run({"/FIDX"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  // The searcher in C:\ with `switches`; `delay_us` slows each word row scanned.
  std::string Command(const std::string& switches, int delay_us = 0) const {
    std::string env = "LEXIDRIVES=" + Quote("C=" + Host("c")) + " TMPDIR=" + Quote(Host("tmp"));
    if (delay_us > 0) env += " LEXISEEK_TEST_SCAN_DELAY_US=" + std::to_string(delay_us);
    return "cd " + Quote(Host("c")) + " && " + env + " " + std::string(LEXI_BINARY_DIR) +
           "/lexiseek " + switches + " 2>/dev/null";
  }
};

TEST_F(LexiseekTmux, SpinnerDuringTheScanThenHits) {
  TmuxSession pane(Command("'cat*' /FIDX /-VIEW", 100000));
  std::string screen;
  ASSERT_TRUE(pane.WaitFor("Search phrase  1: CAT*", &screen)) << screen;
  // The spinner cell follows the 12 columns of the phrase, in light red.
  std::string colours;
  for (int i = 0; i < 300; ++i) {
    colours = pane.ColourScreen();
    if (colours.find("CAT*        \x1b[91m") != std::string::npos) break;
    ::usleep(10000);
  }
  const std::size_t at = colours.find("CAT*        \x1b[91m");
  ASSERT_NE(at, std::string::npos) << colours;
  std::string rest = colours.substr(at + 17);
  const std::size_t end = rest.find('\x1b');
  EXPECT_TRUE(IsSpinnerGlyph(rest.substr(0, end))) << rest.substr(0, 12);
  ASSERT_TRUE(pane.WaitFor("EXIT=0", &screen)) << screen;
  EXPECT_NE(screen.find("Search phrase  1: CAT*        Hits:  60\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Files:  1   "), std::string::npos) << screen;
}

TEST_F(LexiseekTmux, PromptInLightRedAndRedoFromStart) {
  TmuxSession pane(Command("/FIDX /-VIEW"));
  std::string screen;
  ASSERT_TRUE(pane.WaitFor("Search [Quit]?", &screen)) << screen;
  pane.Keys("dog,cat", true);
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Redo from start", &screen)) << screen;
  pane.Keys("dog", true);
  const std::string colours = [&] {
    std::string c;
    for (int i = 0; i < 300; ++i) {
      c = pane.ColourScreen();
      if (c.find("dog\x1b") != std::string::npos || c.find("dog\n") != std::string::npos) break;
      ::usleep(10000);
    }
    return c;
  }();
  // The answer is typed in light red (bright red, SGR 91) after the prompt in light grey.
  EXPECT_NE(colours.find("Search [Quit]? \x1b[91mdog,cat"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[91mdog"), std::string::npos) << colours;
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("LEXISEEK...  Another search?", &screen)) << screen;
  EXPECT_NE(screen.find("Search phrase  1: DOG         Hits:   1"), std::string::npos) << screen;
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("EXIT=0", &screen)) << screen;
  EXPECT_NE(screen.find("No search provided.  Done."), std::string::npos) << screen;
}

TEST_F(LexiseekTmux, EscDuringTheScanOfTheSecondPhrase) {
  TmuxSession pane(Command("dog 'cat*' /FIDX /-VIEW", 100000));
  std::string screen;
  ASSERT_TRUE(pane.WaitFor("Search phrase  2: CAT*", &screen)) << screen;
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("EXIT=0", &screen)) << screen;
  EXPECT_NE(screen.find("Search phrase  1: DOG         Hits:   1\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Escape pressed.  Aborting..."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Files:"), std::string::npos) << screen;
}

}  // namespace
}  // namespace lexi

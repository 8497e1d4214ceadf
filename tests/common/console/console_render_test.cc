// What a terminal is sent: the headless console drawn into a sink, one sink call per drawing,
// as the real terminal gets one write() per drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console/console.h"
#include "common/text/cp437.h"

namespace lexi {
namespace {

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessConsole();
    SetHeadlessTerminalSink([this](std::string_view bytes) { writes_.emplace_back(bytes); });
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::vector<std::string> writes_;
};

TEST_F(RenderTest, FirstDrawingIsTheWholeScreenInOneWrite) {
  ClearScreen();
  ASSERT_EQ(writes_.size(), 1u);
  const std::string& full = writes_[0];
  // A move to the start of each of the 25 rows, then 80 blanks on each.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_NE(full.find("\x1b[" + std::to_string(row) + ";1H"), std::string::npos) << row;
  }
  EXPECT_EQ(Count(full, " "), 2000);
  EXPECT_EQ(full.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
}

// A terminal larger than 80 x 25 keeps nothing of what it showed: every clear erases all of it
// (SGR reset first, so the erase leaves the terminal's own blank) and draws every cell again.
TEST_F(RenderTest, ClearErasesTheWholeTerminal) {
  ClearScreen();
  PrintLine("text");
  writes_.clear();
  ClearScreen();
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(Count(writes_[0], " "), 2000);
  writes_.clear();
  PrintLine("more");  // only what changed afterwards
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].find("\x1b[2J"), std::string::npos);
  EXPECT_LT(writes_[0].size(), 40u);
}

TEST_F(RenderTest, ChangeOfOneLineSendsOnlyThatLine) {
  ClearScreen();
  writes_.clear();
  PrintAt("HELLO", 12, 30, 0x1E);
  ASSERT_EQ(writes_.size(), 1u);
  const std::string& w = writes_[0];
  EXPECT_EQ(w.rfind("\x1b[12;30H", 0), 0u);
  EXPECT_NE(w.find("\x1b[0;93;44mHELLO"), std::string::npos);
  EXPECT_EQ(Count(w, "H"), 3);  // the move there, the H of HELLO, the move back to the cursor
  EXPECT_NE(w.find("\x1b[1;1H"), std::string::npos);
  EXPECT_LT(w.size(), 40u);
  writes_.clear();
  PrintAt("HELLO", 12, 30, 0x1E);  // nothing changes: nothing is sent
  EXPECT_TRUE(writes_.empty());
}

TEST_F(RenderTest, ScrollRedrawsEveryRowInOneWrite) {
  for (int i = 0; i < 24; ++i) PrintLine("row " + std::to_string(i));
  writes_.clear();
  PrintLine("bottom");
  ASSERT_EQ(writes_.size(), 1u);
}

TEST_F(RenderTest, ColoursAndBlink) {
  ClearScreen();
  struct Case {
    int attr;
    const char* sgr;
  } cases[] = {{0x1F, "\x1b[0;97;44m"}, {0x4E, "\x1b[0;93;41m"},
               {0x9F, "\x1b[0;97;44;5m"}, {0x70, "\x1b[0;30;47m"}, {0x08, "\x1b[0;90;40m"},
               {0x63, "\x1b[0;36;43m"},
               {0x07, "\x1b[0;37;40m"}};
  for (const Case& c : cases) {
    writes_.clear();
    PrintAt("#", 3, 3, c.attr);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_NE(writes_[0].find(std::string(c.sgr) + "#"), std::string::npos) << c.attr;
  }
}

TEST_F(RenderTest, CellsShowCp437Glyphs) {
  ClearScreen();
  writes_.clear();
  PrintAt(std::string("\x01\xC9\xCD\xB0\x7F\x18", 6), 1, 1, 0x07);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_NE(writes_[0].find("\xE2\x98\xBA\xE2\x95\x94\xE2\x95\x90\xE2\x96\x91\xE2\x8C\x82\xE2\x86\x91"),
            std::string::npos);
}

TEST_F(RenderTest, ResumeAfterAnotherProgramRedrawsEverything) {
  PrintAt("menu", 5, 5, 0x1F);
  SetMouseReporting(true);
  SuspendConsole();
  writes_.clear();
  PrintAt("hidden", 6, 5, 0x1F);  // nothing reaches the terminal while another program runs
  EXPECT_TRUE(writes_.empty());
  EXPECT_FALSE(MouseReportingOn());
  ResumeConsole();
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(Count(writes_[0], ";1H"), 26);  // each of the 25 rows, and the cursor at (1, 1)
  EXPECT_NE(writes_[0].find("hidden"), std::string::npos);
}

TEST_F(RenderTest, CursorVisibility) {
  ClearScreen();
  writes_.clear();
  ShowCursor(false);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0], "\x1b[?25l");
}

TEST(Cp437Test, EveryCodeHasOneGlyphAndRoundTrips) {
  for (int code = 1; code < 256; ++code) {
    const char32_t cp = Cp437ToUnicode(static_cast<unsigned char>(code));
    EXPECT_EQ(UnicodeToCp437(cp), code) << code;
    EXPECT_FALSE(Cp437Glyph(static_cast<unsigned char>(code)).empty());
  }
  EXPECT_EQ(Cp437Glyph(0), " ");
  EXPECT_EQ(Cp437ToUtf8("Caf\x82"), "Caf\xC3\xA9");
  EXPECT_EQ(UnicodeToCp437(0x4E2D), '?');
}

}  // namespace
}  // namespace lexi

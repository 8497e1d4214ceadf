// The screen model through the console's ordinary printing and direct cell services, headless.
#include <gtest/gtest.h>

#include <vector>

#include "common/console/console.h"

namespace lexi {
namespace {

// Switching to the headless console before each test gives a blank screen in 0x07 with the cursor
// at (1, 1), so no test depends on what an earlier one printed.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHeadlessConsole(); }
};

TEST(AttrTest, MakeAttrTable) {
  struct Case {
    // The attribute packs the low four bits of fore, three bits of back in bits 4-6, and blink in
    // bit 7. Fore 31 is 16 + 15, so with back 1 it gives 0x80 + 0x10 + 0x0F = 0x9F. A back of 9
    // reaches bit 7 as well: 7 on 9 is 0x97.
    int fore, back, attr;
  } cases[] = {{31, 1, 0x9F}, {7, 9, 0x97}, {7, 0, 0x07}, {15, 4, 0x4F}, {14, 1, 0x1E}, {16, 0, 0x80}};
  for (const Case& c : cases) {
    EXPECT_EQ(MakeAttr(c.fore, c.back), c.attr) << c.fore << "," << c.back;
    // -1 is no attribute, so an overload that failed to write its result would show.
    int out = -1;
    MakeAttr(c.fore, c.back, &out);
    EXPECT_EQ(out, c.attr);
  }
}

TEST(AttrTest, SplitAttrInvertsMakeAttr) {
  int fore = 0, back = 0;
  SplitAttr(0x9F, &fore, &back);
  EXPECT_EQ(fore, 31);
  EXPECT_EQ(back, 1);
  // Bit 7 has to come back as 16 added to fore, never as a back of 8 or more: 0x97 splits into 23
  // and 1, although 7 and 9 make the same attribute. MakeAttr is thus not one-to-one, and only the
  // round trip from the attribute is exact.
  for (int attr = 0; attr < 256; ++attr) {
    SplitAttr(attr, &fore, &back);
    EXPECT_LE(back, 7);
    EXPECT_EQ(MakeAttr(fore, back), attr);
  }
}

TEST_F(ScreenTest, StartsBlankLightGreyOnBlack) {
  EXPECT_EQ(ScreenChar(1, 1), ' ');
  EXPECT_EQ(ScreenAttr(25, 80), 0x07);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(GetCursorState().visible, 1);
}

TEST_F(ScreenTest, PrintUsesCurrentColourAndMovesCursor) {
  Locate(3, 5);
  SetColor(14, 1);
  Print("Hi");
  // ScreenText keeps the blanks before the text and drops those after it.
  EXPECT_EQ(ScreenText(3), "    Hi");
  EXPECT_EQ(ScreenAttr(3, 5), 0x1E);
  EXPECT_EQ(ScreenAttr(3, 7), 0x07);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorCol(), 7);
  PrintLine("!");
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(PrintedText(), "Hi!\n");
}

TEST_F(ScreenTest, LineEndOnRow25Scrolls) {
  for (int i = 1; i <= 25; ++i) PrintLine("line " + std::to_string(i));
  // 25 line ends from row 1: the last one scrolled once.
  EXPECT_EQ(ScreenText(1), "line 2");
  EXPECT_EQ(ScreenText(24), "line 25");
  EXPECT_EQ(ScreenText(25), "");
  EXPECT_EQ(CursorRow(), 25);
  // The second scroll happens in a new colour, which tells the row scrolled in (1 * 16 + 7 = 0x17)
  // from one that kept 0x07.
  SetColor(7, 1);
  PrintLine("x");
  EXPECT_EQ(ScreenText(23), "line 25");
  EXPECT_EQ(ScreenText(24), "x");
  EXPECT_EQ(ScreenAttr(25, 1), 0x17);  // the new row takes the current colour
}

// Filling column 80 must not use up a row by itself, or the line end after it would leave an empty
// row. The 81 dashes then start on row 2, and only the last one lands on row 3.
TEST_F(ScreenTest, FullRowThenLineEndTakesOneRow) {
  PrintLine(std::string(80, '='));
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorCol(), 1);
  Print(std::string(81, '-'));
  EXPECT_EQ(ScreenText(3), "-");
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorCol(), 2);
}

TEST_F(ScreenTest, PrintAtWritesCellsWithoutMovingCursor) {
  Locate(10, 10);
  PrintAt("", 1, 1, 0x4F);
  EXPECT_EQ(ScreenAttr(1, 1), 0x07);  // empty text writes nothing
  PrintAt("ABCD", 2, 79, 0x4F);
  EXPECT_EQ(ScreenChar(2, 79), 'A');
  EXPECT_EQ(ScreenChar(2, 80), 'B');
  EXPECT_EQ(ScreenChar(3, 1), 'C');  // runs on at the start of the next row
  EXPECT_EQ(ScreenAttr(3, 2), 0x4F);
  EXPECT_EQ(CursorRow(), 10);
  EXPECT_EQ(CursorCol(), 10);
}

TEST_F(ScreenTest, WritesOffTheScreenAreLeftOut) {
  PrintAt("XYZ", 25, 79, 0x70);
  EXPECT_EQ(ScreenChar(25, 80), 'Y');
  // Row 0 must not be clamped to row 1; the blank expected at (1, 1) below would catch that.
  PrintAt("Q", 0, 1, 0x70);
  PrintAt("Q", 26, 1, 0x70);
  FillAttr(24, 79, 27, 85, 0x1F);
  EXPECT_EQ(ScreenAttr(25, 80), 0x1F);
  // Off the screen the character reads as 0, which differs from a blank cell's ' '.
  EXPECT_EQ(ScreenChar(0, 0), 0);
  EXPECT_EQ(ScreenChar(1, 1), ' ');
}

TEST_F(ScreenTest, RectanglesPartlyOffTheScreen) {
  PrintAt("ab", 25, 79, 0x1F);
  // RectCells counts the cells off the screen too, 3 x 3 = 9, so a cell's index is (row - 24) * 3
  // + (col - 79) whatever the edges cut off. Those cells are saved as light grey blanks.
  std::vector<std::uint16_t> saved(RectCells(24, 79, 26, 81));
  ASSERT_EQ(saved.size(), 9u);
  SaveRect(saved, 24, 79, 26, 81);
  EXPECT_EQ(saved[3], 0x1F61);  // (25, 79)
  EXPECT_EQ(saved[4], 0x1F62);  // (25, 80)
  EXPECT_EQ(saved[5], 0x0720);  // (25, 81) lies off the screen
  EXPECT_EQ(saved[8], 0x0720);
  PrintAt("zz", 25, 79, 0x70);
  RestoreRect(saved, 24, 79, 26, 81);
  EXPECT_EQ(ScreenChar(25, 79), 'a');
  EXPECT_EQ(ScreenAttr(25, 80), 0x1F);
  PrintAt("far", 1000000, 1000000, 0x70);
  // Only the corner (1, 1) of this rectangle is on the screen.
  FillAttr(-5, -5, 1, 1, 0x70);
  EXPECT_EQ(ScreenAttr(1, 1), 0x70);
  EXPECT_EQ(ScreenAttr(1, 2), 0x07);
}

TEST_F(ScreenTest, PrintCharsAtKeepsAttributesFillAttrKeepsChars) {
  PrintAt("....", 5, 1, 0x1F);
  PrintCharsAt("ab", 5, 2);
  EXPECT_EQ(ScreenText(5), ".ab.");
  EXPECT_EQ(ScreenAttr(5, 2), 0x1F);
  FillAttr(5, 1, 6, 3, 0x4E);
  EXPECT_EQ(ScreenText(5), ".ab.");
  EXPECT_EQ(ScreenAttr(5, 3), 0x4E);
  EXPECT_EQ(ScreenAttr(6, 3), 0x4E);
  EXPECT_EQ(ScreenAttr(5, 4), 0x1F);
}

TEST_F(ScreenTest, RectCellsAndSaveRestoreAreExact) {
  EXPECT_EQ(RectCells(1, 1, 3, 5), 15);
  EXPECT_EQ(RectCells(4, 4, 4, 4), 1);
  PrintAt("\xC9\xCD\xBB", 2, 2, 0x1F);
  PrintAt("abc", 3, 2, 0x9E);
  std::vector<std::uint16_t> saved(RectCells(2, 2, 4, 4));
  SaveRect(saved, 2, 2, 4, 4);
  // Each saved cell holds the attribute in its high byte and the character in its low byte. Rows
  // are three cells wide, so index 3 is the 'a' at (3, 2).
  EXPECT_EQ(saved[0], 0x1FC9);
  EXPECT_EQ(saved[3], 0x9E61);
  std::vector<std::uint16_t> before(RectCells(1, 1, 25, 80));
  SaveRect(before, 1, 1, 25, 80);
  PrintAt("zzzzzzzz", 2, 1, 0x70);
  PrintAt("zzzzzzzz", 3, 1, 0x70);
  RestoreRect(saved, 2, 2, 4, 4);
  // Columns 1 and 5-8 of the rectangle's rows keep the later writes; the rest is as before.
  EXPECT_EQ(ScreenChar(2, 1), 'z');
  std::vector<std::uint16_t> inside(saved.size());
  SaveRect(inside, 2, 2, 4, 4);
  EXPECT_EQ(inside, saved);
}

TEST_F(ScreenTest, ClearToEolUsesAttributeUnderCursor) {
  PrintAt(std::string(80, 'x'), 7, 1, 0x07);
  // One cell gets 0x1F while the current colour stays at its default, so 0x1F at column 80 can
  // only have come from the cell under the cursor.
  FillAttr(7, 10, 7, 10, 0x1F);
  Locate(7, 10);
  ClearToEol();
  EXPECT_EQ(ScreenText(7), std::string(9, 'x'));
  EXPECT_EQ(ScreenAttr(7, 80), 0x1F);
  EXPECT_EQ(ScreenAttr(7, 9), 0x07);
  EXPECT_EQ(CursorCol(), 10);
}

// A short text printed over a long one leaves nothing of it on the row where it ends; a text
// that fills its last row keeps it; the redirected output is that of PrintLine.
TEST_F(ScreenTest, PrintLineToEndBlanksWhatWasLeftOnTheRow) {
  struct Case {
    int col;
    std::string text;
    std::string row;  // row 7 afterwards
  };
  const Case cases[] = {
      {1, "Total %2231613", "Total %2231613"},
      {1, "", ""},
      {5, "abc", "xxxxabc"},
      {1, std::string(80, 'y'), std::string(80, 'y')},
      {41, std::string(50, 'z'), std::string(40, 'x') + std::string(40, 'z')},
  };
  for (const Case& c : cases) {
    // Restarting the console for each case also empties the printed text, which is compared whole
    // at the end of the loop.
    UseHeadlessConsole(true);
    PrintAt(std::string(80, 'x'), 7, 1, 0x07);
    PrintAt(std::string(80, 'w'), 8, 1, 0x07);
    SetColor(7, 1);
    Locate(7, c.col);
    PrintLineToEnd(c.text);
    EXPECT_EQ(ScreenText(7), c.row) << c.text;
    // The text's last column is col + size - 1, so col + size - 81 characters run on to row 8. For
    // 50 characters from column 41 that is 10, and the rest of row 8 is blanked. The 80 characters
    // from column 1 give exactly 81 and leave row 8 alone.
    if (c.col + c.text.size() > 81) {
      EXPECT_EQ(ScreenText(8), std::string(c.col + c.text.size() - 81, 'z')) << c.text;
    } else {
      EXPECT_EQ(ScreenText(8), std::string(80, 'w')) << c.text;
    }
    if (c.text.size() < 80 && c.col + c.text.size() <= 80) {
      EXPECT_EQ(ScreenAttr(7, 80), 0x17) << c.text;  // blanks in the current colour
    }
    EXPECT_EQ(PrintedText(), c.text + "\n");
  }
}

TEST_F(ScreenTest, ClearScreenUsesCurrentColour) {
  Print("junk");
  SetColor(15, 1);
  ClearScreen();
  EXPECT_EQ(ScreenText(1), "");
  EXPECT_EQ(ScreenAttr(12, 40), 0x1F);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorCol(), 1);
}

TEST_F(ScreenTest, CursorVisibilityAndAdapterQueries) {
  ShowCursor(false);
  EXPECT_EQ(GetCursorState().visible, 0);
  ShowCursor(true);
  EXPECT_EQ(GetCursorState().visible, 1);
  EXPECT_EQ(GetVideoMode().columns, 80);
  EXPECT_EQ(GetVideoMode().page, 0);
  EXPECT_TRUE(IsColorAdapter());
  EXPECT_TRUE(HasEga());
  EXPECT_TRUE(HasVga());
  // Zero waits only have to return; nothing about them is checked.
  RetraceDelay(0);
  WaitTicks(0);
}

TEST(HeadlessTest, StdoutRedirectedIsChosenByTheTest) {
  // Both values are set in turn, so the second call has to replace the first one's choice.
  UseHeadlessConsole(true);
  EXPECT_TRUE(StdoutRedirected());
  UseHeadlessConsole(false);
  EXPECT_FALSE(StdoutRedirected());
}

TEST(HeadlessTest, PrintedLinesSplitAtLineEnds) {
  UseHeadlessConsole();
  PrintLine("one");
  Print("two ");
  PrintLine("three");
  Print("tail");
  // Text from separate calls joins until a line end, and a last line without one still counts.
  EXPECT_EQ(PrintedLines(), (std::vector<std::string>{"one", "two three", "tail"}));
}

}  // namespace
}  // namespace lexi

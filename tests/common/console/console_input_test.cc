// Keys, mouse and line input of the headless console, and the terminal-input decoder.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/console/console.h"
#include "common/console/key_decoder.h"

namespace lexi {
namespace {

// One row of the table: the bytes a terminal sends and the PC key expected from them. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct KeyCase {
  const char* name;
  std::string bytes;
  int ch, scan;
};

// Names the case in test listings (instead of the raw bytes of the struct).
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodeTest, GivesThePcKey) {
  const KeyCase& c = GetParam();
  UseHeadlessConsole();
  // The bytes take the same way as terminal input, so these cases check the decoder together with
  // the key queue.
  FeedKeys(c.bytes);
  const Key key = ReadKeyNow();
  EXPECT_EQ(key.ch, c.ch);
  EXPECT_EQ(key.scan, c.scan);
  // The second read must be empty in both halves. Otherwise a sequence that gave the right key and
  // then leaked its last bytes as text would pass.
  const Key none = ReadKeyNow();
  EXPECT_EQ(none.ch, 0);
  EXPECT_EQ(none.scan, 0);
}

// Terminals send different bytes for one key, so Home has three forms here and F1 two. A 5 after
// the semicolon stands for Ctrl: "6;5~" is Ctrl+PgDn, scan code 118. UTF-8 characters become their
// code page 437 byte, as é gives 0x82, and a question mark if there is none or the bytes are
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeTest,
    ::testing::Values(
        KeyCase{"UpCsi", "\x1b[A", 0, 72}, KeyCase{"UpSs3", "\x1bOA", 0, 72},
        KeyCase{"Down", "\x1b[B", 0, 80}, KeyCase{"Left", "\x1b[D", 0, 75},
        KeyCase{"PgUp", "\x1b[5~", 0, 73}, KeyCase{"PgDn", "\x1b[6~", 0, 81},
        KeyCase{"HomeXterm", "\x1b[H", 0, 71}, KeyCase{"EndXterm", "\x1b[F", 0, 79},
        KeyCase{"HomeVt220", "\x1b[1~", 0, 71}, KeyCase{"EndVt220", "\x1b[4~", 0, 79},
        KeyCase{"HomeRxvt", "\x1b[7~", 0, 71}, KeyCase{"EndSs3", "\x1bOF", 0, 79},
        KeyCase{"CtrlPgUp", "\x1b[5;5~", 0, 132}, KeyCase{"CtrlPgDn", "\x1b[6;5~", 0, 118},
        KeyCase{"CtrlPgUpRxvt", "\x1b[5^", 0, 132}, KeyCase{"CtrlPgDnRxvt", "\x1b[6^", 0, 118},
        KeyCase{"CtrlUp", "\x1b[1;5A", 0, 141}, KeyCase{"Del", "\x1b[3~", 0, 83},
        KeyCase{"F1Linux", "\x1b[[A", 0, 59}, KeyCase{"F1Ss3", "\x1bOP", 0, 59},
        KeyCase{"F10", "\x1b[21~", 0, 68}, KeyCase{"ShiftTab", "\x1b[Z", 0, 15},
        KeyCase{"LoneEsc", "\x1b", 27, 0}, KeyCase{"Letter", "q", 'q', 0},
        KeyCase{"Enter", "\r", 13, 0}, KeyCase{"Backspace", "\x7f", 8, 0},
        KeyCase{"CtrlQ", "\x11", 17, 0}, KeyCase{"Utf8EAcute", "\xC3\xA9", 0x82, 0},
        KeyCase{"Utf8BoxCorner", "\xE2\x95\x94", 0xC9, 0},
        KeyCase{"Utf8NoForm", "\xE2\x82\xAC", '?', 0},
        KeyCase{"BrokenUtf8", "\xC3", '?', 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A read may end in the middle of a sequence. The decoder keeps the beginning and reports nothing
// until the rest arrives; here the two parts make one Ctrl+PgDn, and the x behind it comes out as
// a key of its own.
TEST(DecoderTest, SequenceSplitAcrossReadsWaitsForTheRest) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1b[", &out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("6;5~x", &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key.scan, 118);
  EXPECT_EQ(out[1].key.ch, 'x');
  EXPECT_FALSE(decoder.Pending());
}

// An Esc that can't begin a sequence with the next byte is a key by itself. In the second half the
// first Esc is followed by another, so it is given out alone and the second one starts the Up
// sequence.
TEST(DecoderTest, EscFollowedByTextIsEscThenText) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1bq\x1b\x1b[A", &out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].key.ch, 27);
  EXPECT_EQ(out[1].key.ch, 'q');
  EXPECT_EQ(out[2].key.ch, 27);
  EXPECT_EQ(out[3].key.scan, 72);
}

// A single Esc byte may be the key or the start of a sequence, and Feed can't tell which. The
// caller has to decide that nothing more is coming and call Flush.
TEST(DecoderTest, FlushTurnsWaitingEscIntoKey) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1b", &out);
  EXPECT_TRUE(out.empty());
  decoder.Flush(&out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key.ch, 27);
  EXPECT_FALSE(decoder.Pending());
}

// The first form gives button, column and row as decimal numbers, column first, and ends in M for
// a press or m for a release. Its button 2, the right one, becomes button 1 here.
TEST(DecoderTest, MouseReportsBothForms) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;80;25M", &out);
  // The older form has one byte each for button, column and row, with 32 added to each. Here that
  // means button 0, column 3 and row 4.
  std::string x10 = "\x1b[M";
  x10 += static_cast<char>(32 + 0);
  x10 += static_cast<char>(32 + 3);
  x10 += static_cast<char>(32 + 4);
  decoder.Feed(x10, &out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::kMouse);
  EXPECT_TRUE(out[0].down);
  EXPECT_EQ(out[0].button, 0);
  EXPECT_EQ(out[0].row, 5);
  EXPECT_EQ(out[0].col, 10);
  EXPECT_FALSE(out[1].down);
  EXPECT_EQ(out[2].button, 1);
  EXPECT_EQ(out[2].row, 25);
  EXPECT_EQ(out[3].row, 4);
  EXPECT_EQ(out[3].col, 3);
  EXPECT_TRUE(out[3].down);
}

TEST(DecoderTest, WheelNotchesBothForms) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  // SGR: 64 up, 65 down, 66 sideways (no notch), 64 + 32 a movement with the wheel code.
  decoder.Feed("\x1b[<64;10;5M\x1b[<65;10;5M\x1b[<66;10;5M\x1b[<96;10;5M", &out);
  std::string x10 = "\x1b[M";
  x10 += static_cast<char>(32 + 65);
  x10 += static_cast<char>(32 + 7);
  x10 += static_cast<char>(32 + 9);
  decoder.Feed(x10, &out);
  ASSERT_EQ(out.size(), 5u);
  // Up counts as -1 and down as 1. The sideways turn and the movement are still reported as mouse
  // events, but with no notch.
  const int notches[] = {-1, 1, 0, 0, 1};
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].kind, InputEvent::Kind::kMouse);
    EXPECT_EQ(out[i].wheel, notches[i]) << i;
    // No button is named, so a turn of the wheel can't be mistaken for a press or release of the
    // left button, which is 0.
    EXPECT_EQ(out[i].button, -1) << i;
    EXPECT_FALSE(out[i].down) << i;
  }
  EXPECT_EQ(out[4].row, 9);
  EXPECT_EQ(out[4].col, 7);
}

// A complete but unknown sequence disappears as a whole, and the letter after it is read normally.
TEST(DecoderTest, UnknownAndOverlongSequencesAreDropped) {
  KeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1b[99Xa\x1b[?1;2cb", &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key.ch, 'a');
  EXPECT_EQ(out[1].key.ch, 'b');
  // A sequence that doesn't end must be given up at some length; if the decoder stayed pending,
  // later keys would be swallowed as part of it.
  decoder.Feed("\x1b[" + std::string(100, '1'), &out);
  EXPECT_FALSE(decoder.Pending());
}

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessConsole();
    SetHeadlessMouse(true);
    // The order matters: the reset reports what it finds, so the mouse has to be switched on
    // first.
    ASSERT_EQ(MouseReset(), 2);
  }
};

// Without a mouse the reset gives 0 and so does the button count. The count is returned by
// reference, so a caller can set it, as the assignment shows.
TEST(MouseResetTest, NoMouseGivesZero) {
  UseHeadlessConsole();
  EXPECT_EQ(MouseReset(), 0);
  EXPECT_EQ(MouseButtonCount(), 0);
  MouseButtonCount() = 2;
  EXPECT_EQ(MouseButtonCount(), 2);
}

TEST_F(MouseTest, PressesAreCountedAndClearedByAsking) {
  FeedKeys("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;4M\x1b[<2;3;4m");
  // The two clicks may be spread over two calls, so the sums are compared. A third call must then
  // find nothing, because asking takes the counts.
  MouseCounts first = MousePresses();
  MouseCounts more = MousePresses();
  EXPECT_EQ(first.left + more.left, 1);
  EXPECT_EQ(first.right + more.right, 1);
  const MouseCounts again = MousePresses();
  EXPECT_EQ(again.left, 0);
  EXPECT_EQ(again.right, 0);
  // The position is that of the last report, "3;4", which is column 3 and row 4.
  EXPECT_EQ(MousePos().row, 4);
  EXPECT_EQ(MousePos().col, 3);
}

// A quick click can be over before the program looks. The press is therefore shown as held for one
// call of MouseButtons, and the release takes effect at the next, so code that polls the buttons
// doesn't miss it.
TEST_F(MouseTest, PressAndReleaseTogetherAreSeenHeldOnce) {
  FeedMouse(0, true, 7, 12);
  FeedMouse(0, false, 7, 12);
  EXPECT_TRUE(MouseButtons().left);
  EXPECT_EQ(MousePos().row, 7);
  EXPECT_EQ(MousePos().col, 12);
  EXPECT_FALSE(MouseButtons().left);
  EXPECT_FALSE(MouseButtons().right);
  // Also when a look for a key took both (a menu asks for keys and buttons by turns).
  FeedMouse(0, true, 8, 13);
  FeedMouse(0, false, 8, 13);
  // Looking for a key also reads the waiting mouse events. The press must be kept for the next
  // question about the buttons and not be lost here.
  EXPECT_EQ(ReadKeyNow().ch, 0);
  EXPECT_TRUE(MouseButtons().left);
  EXPECT_EQ(MousePos().row, 8);
  EXPECT_FALSE(MouseButtons().left);
}

// Asking about the buttons turns the terminal's mouse reports on, and printing turns them off
// again.
TEST_F(MouseTest, ReportingOnWhileAskedOffWhenPrinting) {
  EXPECT_FALSE(MouseReportingOn());
  MouseButtons();
  EXPECT_TRUE(MouseReportingOn());
  Print("x");
  EXPECT_FALSE(MouseReportingOn());
}

// One wait serves both devices. A key comes back as character and scan code; a press comes back as
// a count with both of those 0, so the caller can tell them apart.
TEST_F(MouseTest, WaitKeyOrClickReturnsKeyOrPressCounts) {
  FeedKey(0, 72);
  KeyOrClick k = WaitKeyOrClick(true);
  EXPECT_EQ(k.scan, 72);
  EXPECT_EQ(k.left, 0);
  FeedMouse(1, true, 2, 2);
  k = WaitKeyOrClick(true);
  EXPECT_EQ(k.ch, 0);
  EXPECT_EQ(k.scan, 0);
  EXPECT_EQ(k.right, 1);
  // The wait has already taken the press, so it isn't counted a second time.
  EXPECT_EQ(MousePresses().right, 0);
}

TEST_F(MouseTest, WheelEndsOnlyAWaitThatAsksForIt) {
  FeedMouse(0, true, 3, 3);
  // Queued in this order: two notches down, one up, then x, all behind the press fed above.
  FeedKeys("\x1b[<65;4;4M\x1b[<65;4;4M\x1b[<64;4;4Mx");
  // A wait without the wheel sees the press and then the key; the notches stay counted.
  EXPECT_EQ(WaitKeyOrClick(true).left, 1);
  EXPECT_TRUE(MouseButtons().left);  // a notch says nothing about the buttons
  EXPECT_EQ(WaitKeyOrClick(true).ch, 'x');
  // The second argument asks for the wheel. The notches passed over by the earlier waits are added
  // up: 1 + 1 - 1 = 1.
  KeyOrClick k = WaitKeyOrClick(true, true);
  EXPECT_EQ(k.wheel, 1);  // 2 down, 1 up
  EXPECT_EQ(k.ch, 0);
  FeedKeys("\x1b[<65;4;4M\x1b[<65;4;4M\x1b[<65;4;4M");
  // Three waiting notches come back as one answer of 3, not as three answers.
  k = WaitKeyOrClick(true, true);
  EXPECT_EQ(k.wheel, 3);
  EXPECT_EQ(k.left + k.right + k.ch + k.scan, 0);
  FeedKey('y');
  EXPECT_EQ(WaitKeyOrClick(true, true).ch, 'y');  // the count was taken
  FeedKeys("\x1b[<64;4;4M");
  MouseReset();
  FeedKey('z');
  EXPECT_EQ(WaitKeyOrClick(true, true).ch, 'z');  // MouseReset forgets the notches
}

// The queue holds plain letters and an arrow key; both kinds must be gone.
TEST(KeysTest, DiscardKeysEmptiesTheQueue) {
  UseHeadlessConsole();
  FeedKeys("abc\x1b[A");
  DiscardKeys();
  EXPECT_EQ(ReadKeyNow().ch, 0);
}

TEST(KeysTest, HeadlessKeyboardIsPresent) {
  UseHeadlessConsole();
  EXPECT_TRUE(KeyboardPresent());
}

// A wait that nothing can end would hang the test run, so the headless console stops the program
// with a message. The death check runs the call in a child process, and this one goes on.
TEST(KeysTest, WaitWithNothingFedStopsTheTestProgram) {
  UseHeadlessConsole();
  EXPECT_DEATH(WaitKeyOrClick(false), "no key or mouse event was fed");
}

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHeadlessConsole(); }
};

TEST_F(LineInputTest, EchoesInCurrentColourAndEndsTheLine) {
  Print("Search [Quit]? ");
  SetColor(12, 0);
  FeedKeys("dogs\r");
  EXPECT_EQ(LineInput(), "dogs");
  EXPECT_EQ(ScreenText(1), "Search [Quit]? dogs");
  // The prompt fills columns 1 to 15, so column 16 is the first typed letter and has the new
  // colour 0x0C. Column 15 keeps the prompt's 0x07.
  EXPECT_EQ(ScreenAttr(1, 16), 0x0C);
  EXPECT_EQ(ScreenAttr(1, 15), 0x07);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(PrintedText(), "Search [Quit]? dogs\n");
}

// A comma makes the whole answer invalid, not just the part behind it. The message goes on the
// next row and a new answer is read from the start of the row after that.
TEST_F(LineInputTest, CommaMakesItRedoFromStart) {
  FeedKeys("a,b\rcats\r");
  EXPECT_EQ(LineInput(), "cats");
  EXPECT_EQ(ScreenText(1), "a,b");
  EXPECT_EQ(ScreenText(2), "Redo from start");
  EXPECT_EQ(ScreenText(3), "cats");
}

TEST_F(LineInputTest, EditingKeys) {
  // Backspace removes the x. The Left key before the s has no effect on where it goes: the s is
  // still added at the end.
  FeedKeys("dox\x7fg\x1b[Ds\r");
  EXPECT_EQ(LineInput(), "dogs");
  // Esc drops what was typed so far, on the screen too, so row 2 shows just "ok". The o must be a
  // small letter, since Esc with a capital O begins a key sequence.
  FeedKeys("junk\x1b" "ok\r");
  EXPECT_EQ(LineInput(), "ok");
  EXPECT_EQ(ScreenText(2), "ok");
}

// When the fed input runs out, LineInput ends as if Enter had been pressed and returns what it
// has, unlike WaitKeyOrClick, which stops the program.
TEST_F(LineInputTest, EndOfInputIsEmptyAnswer) {
  EXPECT_EQ(LineInput(), "");
  EXPECT_EQ(CursorRow(), 2);
  FeedKeys("partial");
  EXPECT_EQ(LineInput(), "partial");
}

// Columns 70 to 80 take 11 letters and the other 9 wrap to a new row, which scrolls the screen
// once. Enter on the bottom row scrolls it again, so the text ends on rows 23 and 24 and the
// cursor stays on row 25.
TEST_F(LineInputTest, LongAnswerOnBottomRowScrolls) {
  Locate(25, 70);
  FeedKeys(std::string(20, 'w') + "\r");
  EXPECT_EQ(LineInput(), std::string(20, 'w'));
  EXPECT_EQ(ScreenText(23), std::string(69, ' ') + std::string(11, 'w'));
  EXPECT_EQ(ScreenText(24), std::string(9, 'w'));
  EXPECT_EQ(CursorRow(), 25);
}

}  // namespace
}  // namespace lexi

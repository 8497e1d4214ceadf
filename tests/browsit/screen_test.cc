// The viewer on the headless console: the text is shown through the real view, drawing and key
// loop, keys are fed as a terminal sends them, and the screen is read back cell by cell.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "browsit/browse_view.h"
#include "browsit/key_loop.h"
#include "browsit/line_index.h"
#include "browsit/screen_draw.h"
#include "browsit/word_marks.h"
#include "common/console/console.h"

namespace lexi {
namespace {

// Strings rather than char pointers, so that the cases below can join keys with +. F3 is the one
// key here that begins with ESC O instead of ESC [, which is why Type accepts both.
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kPgUp = "\x1b[5~", kPgDn = "\x1b[6~";
const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kCtrlHome = "\x1b[1;5H",
                  kCtrlEnd = "\x1b[1;5F";
const std::string kLeft = "\x1b[D", kRight = "\x1b[C", kF3 = "\x1bOR", kShiftF3 = "\x1b[1;2R";

// "line 1" to "line n", each ended by `end`.
std::string NumberedLines(int n, const std::string& end = "\r\n") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// What a test sets apart from the text. The tests name only the fields they need, in the order
// declared here, as designated initializers require.
struct Opening {
  bool wrap = false;
  std::vector<std::string> words = {};
  std::int64_t first = 0;  // an item when not 0
  std::int64_t last = 0;
  std::string name = "C:\\DOCS\\DOC.TXT";
};

// Each object points into the one before it: the index into text_, the view at the index and the
// marks, the key loop at the view. The members are declared in that order, so they are destroyed
// from the loop back to the text.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHeadlessConsole(); }

  // Opens `text` as browsit does and draws the first screen.
  void Open(const std::string& text, const Opening& opening = {}) {
    // The index is given a pointer into this copy, so text_ must not change until the next Open,
    // which builds the whole chain anew. That lets one test open several texts in turn.
    text_ = text;
    lines_ = std::make_unique<LineIndex>(text_.data(), text_.size());
    marks_ = std::make_unique<WordMarks>(opening.words);
    view_ = std::make_unique<BrowseView>(lines_.get(), opening.wrap, marks_.get());
    view_->Open(opening.first > 0 ? opening.first : 1);
    ScreenFrame frame;
    frame.name = opening.name;
    frame.has_item = opening.first > 0;
    frame.item_first = opening.first;
    frame.item_last = opening.last;
    loop_ = std::make_unique<KeyLoop>(view_.get(), frame);
    // No key has been read yet, so without this the tests would find no first screen to check.
    loop_->Draw();
  }

  // Types `keys` (terminal bytes) one key at a time; true while none of them quit.
  bool Type(const std::string& keys) {
    std::size_t i = 0;
    while (i < keys.size()) {
      std::size_t n = 1;
      // An escape sequence runs up to and including its first letter or tilde: for PgUp, n starts
      // at 2, passes the 5, stops at the tilde and ends as 4. An ESC followed by neither [ nor O
      // is the Esc key itself, one byte long.
      if (keys[i] == '\x1b' && i + 1 < keys.size() && (keys[i + 1] == '[' || keys[i + 1] == 'O')) {
        n = 2;
        while (i + n < keys.size() && !std::isalpha(static_cast<unsigned char>(keys[i + n])) &&
               keys[i + n] != '~') {
          ++n;
        }
        ++n;
      }
      FeedKeys(keys.substr(i, n));
      // Once a key quits, the rest of `keys` is never fed, so a false result does not tell which
      // key it was.
      if (!loop_->Step()) return false;
      i += n;
    }
    return true;
  }

  // Text row r (1-23), trailing blanks removed.
  static std::string Row(int r) { return ScreenText(r + 1); }
  // The attribute of text row r, column c (1-based).
  static int Attr(int r, int c) { return ScreenAttr(r + 1, c); }
  std::int64_t Top() const { return view_->top().line; }

  std::string text_;
  std::unique_ptr<LineIndex> lines_;
  std::unique_ptr<WordMarks> marks_;
  std::unique_ptr<BrowseView> view_;
  std::unique_ptr<KeyLoop> loop_;
};

TEST_F(ViewerTest, OpensAtTheItemWithItsLinesApart) {
  Open(NumberedLines(100), Opening{.first = 40, .last = 45});
  EXPECT_EQ(Row(1), "line 40");
  EXPECT_EQ(Row(23), "line 62");
  const std::string title = ScreenText(1);
  EXPECT_EQ(title.substr(0, 16), " C:\\DOCS\\DOC.TXT");
  EXPECT_NE(title.find("Item 40-45   Line 40"), std::string::npos) << title;
  EXPECT_EQ(ScreenAttr(1, 1), kTitleAttr);
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(Attr(r, 1), kTextAttr) << r;
  EXPECT_EQ(Attr(7, 1), kOutsideItemAttr);
  ASSERT_TRUE(Type(kUp));
  EXPECT_EQ(Row(1), "line 39");
  EXPECT_EQ(Attr(1, 1), kOutsideItemAttr);
  EXPECT_EQ(Attr(2, 1), kTextAttr);
  // The whole file can still be reached.
  ASSERT_TRUE(Type(kHome));
  EXPECT_EQ(Row(1), "line 1");
  ASSERT_TRUE(Type(kEnd));
  EXPECT_EQ(Row(23), "line 100");
  // The last page starts at 100 - 23 + 1 = 78.
  EXPECT_NE(ScreenText(1).find("Line 78  100%"), std::string::npos) << ScreenText(1);
  EXPECT_FALSE(Type("q"));
}

// The name has 5 + 80 + 10 = 95 characters, more than the 80 columns of the title row. It is cut
// at the front, so that the file's own name and all the figures stay readable.
TEST_F(ViewerTest, TheNameGivesWayToTheFigures) {
  const std::string name = "/srv/" + std::string(80, 'd') + "/notes.txt";
  Open(NumberedLines(10), Opening{.first = 2, .last = 3, .name = name});
  std::string title = ScreenText(1);
  EXPECT_EQ(title.substr(0, 4), " ...");
  EXPECT_NE(title.find("dddd/notes.txt  Item 2-3   Line 2  100%"), std::string::npos) << title;
  // A wider item leaves less of it.
  Open(NumberedLines(10), Opening{.first = 2, .last = INT64_MAX, .name = name});
  // The largest line number takes 19 digits. Comparing the whole row proves that the name shrinks
  // further and no digit is lost.
  EXPECT_EQ(ScreenText(1), " ...dddddddddddddddddddddd/notes.txt  Item 2-9223372036854775807   "
                           "Line 2  100%");
}

struct OpenCase {
  const char* name;
  int lines;
  std::int64_t first, last;
  std::int64_t top;  // the line shown first
};
// GoogleTest prints a parameter with this function when a case fails; the name is enough to find
// the case in the table.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenTest : public ViewerTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, ShowsTheLineAskedForOrTheLastPage) {
  const OpenCase& c = GetParam();
  Open(NumberedLines(c.lines), Opening{.first = c.first, .last = c.last});
  EXPECT_EQ(Top(), c.top);
  EXPECT_EQ(Row(1), "line " + std::to_string(c.top));
}

INSTANTIATE_TEST_SUITE_P(Items, OpenTest,
                         ::testing::Values(OpenCase{"NoItem", 50, 0, 0, 1},
                                           OpenCase{"Inside", 50, 20, 30, 20},
                                           // Near the end the item's first line still comes first.
                                           OpenCase{"InTheLastLines", 50, 49, 50, 49},
                                           OpenCase{"PastTheEnd", 50, 60, 70, 28},
                                           OpenCase{"PastTheEndOfAShortFile", 10, 60, 70, 1}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and each must be unique within its suite.
                           return std::string(info.param.name);
                         });

TEST_F(ViewerTest, LongLinesWrapOrAreCutAndScrollSideways) {
  std::string longline;
  for (int i = 0; i < 20; ++i)
    longline += "word" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ";
  // 20 pieces of 7 columns: 140 columns, then enough lines to scroll.
  const std::string text = longline + "\r\n" + NumberedLines(40);
  Open(text, Opening{.wrap = true});
  // The cut falls at column 80 even within a word: word11 starts at column 78, so row 1 ends in
  // "wor" and row 2 begins with "d11".
  EXPECT_EQ(Row(1), longline.substr(0, 80));
  // The second row holds 60 columns, but the last is a blank, which Row removes; hence 59.
  EXPECT_EQ(Row(2), longline.substr(80, 59));
  EXPECT_EQ(Row(3), "line 1");
  ASSERT_TRUE(Type(kDown));  // one row down: the second row of the long line
  EXPECT_EQ(Row(1), longline.substr(80, 59));
  EXPECT_EQ(Row(2), "line 1");
  EXPECT_NE(ScreenText(1).find("Line 1 "), std::string::npos);
  ASSERT_TRUE(Type(kDown + kUp + kUp));
  EXPECT_EQ(Row(1), longline.substr(0, 80));
  ASSERT_TRUE(Type(kRight));  // wrapped lines do not move sideways
  EXPECT_EQ(Row(1), longline.substr(0, 80));

  Open(text, Opening{});
  EXPECT_EQ(Row(1), longline.substr(0, 80));
  EXPECT_EQ(Row(2), "line 1");
  ASSERT_TRUE(Type(kRight));
  EXPECT_EQ(Row(1), longline.substr(40, 80));
  EXPECT_EQ(Row(2), "");
  // From 40 the offset goes to 80, 120 and back to 80, which leaves the last 60 columns of the
  // line.
  ASSERT_TRUE(Type(kRight + kRight + kLeft));
  EXPECT_EQ(Row(1), longline.substr(80, 59));
  // Two steps reach column 0; the third must stay there.
  ASSERT_TRUE(Type(kLeft + kLeft + kLeft));
  EXPECT_EQ(Row(1), longline.substr(0, 80));
}

struct RowsCase {
  const char* name;
  std::string text;
  bool wrap;
  std::vector<std::string> rows;  // the first text rows
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class RowsTest : public ViewerTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(RowsTest, ShowsTheLinesAsTheIndexerReadsThem) {
  const RowsCase& c = GetParam();
  Open(c.text, Opening{.wrap = c.wrap});
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(Row(static_cast<int>(r) + 1), c.rows[r]) << "row " << r + 1;
  }
  // The row after the expected ones must be blank, which catches text shown from beyond character
  // 26 or a line too many after the last line end.
  EXPECT_EQ(Row(static_cast<int>(c.rows.size()) + 1), "");
}

// A tab always moves on by at least one column: after 7 characters it fills one, after 8 it fills
// eight, up to column 16. In the wrapped case ten tabs fill row 1 exactly, so x opens row 2; the
// nine tabs after it reach column 72 and y stands at 73.
INSTANTIATE_TEST_SUITE_P(
    Texts, RowsTest,
    ::testing::Values(RowsCase{"CrOnly", "one\rtwo\rthree", false, {"one", "two", "three"}},
                      RowsCase{"MixedEnds",
                               "one\rtwo\r\nthree\nfour\n\r\nsix",
                               false,
                               {"one", "two", "three", "four", "", "six"}},
                      RowsCase{"Ctrl26EndsTheText",
                               "one\r\ntwo\x1A"
                               "three\r\n",
                               false,
                               {"one", "two"}},
                      RowsCase{
                          "TabsToMultiplesOfEight",
                          "a\tb\r\n1234567\tx\r\n12345678\tx\r\n\t\tz",
                          false,
                          {"a       b", "1234567 x", "12345678        x", "                z"}},
                      RowsCase{"TabsWrapAtEighty",
                               std::string(10, '\t') + "x" + std::string(9, '\t') + "y",
                               true,
                               {"", std::string(1, 'x') + std::string(71, ' ') + "y"}},
                      RowsCase{"ControlCharactersAsGlyphs",
                               std::string("\x01\x02 \x1b\x7f\xb0\xdb", 7),
                               false,
                               {std::string("\x01\x02 \x1b\x7f\xb0\xdb", 7)}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// Six tabs take 48 columns. Moving 40 to the right leaves the 8 columns of the last tab on the
// screen, so the offset counts screen columns and not bytes of the line.
TEST_F(ViewerTest, SidewaysIntoATab) {
  Open(std::string(6, '\t') + "abc\r\nnext", Opening{});
  EXPECT_EQ(Row(1), std::string(48, ' ') + "abc");
  ASSERT_TRUE(Type(kRight));
  EXPECT_EQ(Row(1), std::string(8, ' ') + "abc");
}

// A search word marks the whole of a word that begins with it, in the colour of its place in the
// list: DOG colours all of "dogs" but nothing in "hotdog". The star of CAT* is not looked for as a
// character, since plain "cat" is marked too.
TEST_F(ViewerTest, MarksWordBeginningsInTheirOwnColours) {
  Open("the dogs and a hotdog; Dogged cat\r\nCATALOG of dogsbody\r\n",
       Opening{.words = {"dog", "CAT*", "doggedly"}});
  const std::string row = Row(1);
  ASSERT_EQ(row, "the dogs and a hotdog; Dogged cat");
  // Every column gets an expected colour, so a mark that is too long or in the wrong place fails
  // as well as a missing one.
  std::vector<int> expected(row.size(), kTextAttr);
  auto mark = [&](const std::string& word, int colour) {
    const std::size_t at = row.find(word);
    for (std::size_t i = at; i < at + word.size(); ++i) expected[i] = kMarkAttrs[colour];
  };
  mark("dogs", 0);
  mark("Dogged", 0);  // DOGGEDLY is longer than the word, so it is DOG's
  mark("cat", 1);
  for (std::size_t c = 0; c < row.size(); ++c) {
    EXPECT_EQ(Attr(1, static_cast<int>(c) + 1), expected[c]) << "column " << c + 1;
  }
  EXPECT_EQ(Attr(2, 1), kMarkAttrs[1]);   // CATALOG
  // "dogsbody" covers columns 12 to 19, so column 20 is the first one after the mark.
  EXPECT_EQ(Attr(2, 12), kMarkAttrs[0]);  // dogsbody
  EXPECT_EQ(Attr(2, 19), kMarkAttrs[0]);
  EXPECT_EQ(Attr(2, 20), kTextAttr);
}

// "Dogged" fits both dog and dogged; the longer one decides, although it is second in the list.
// The literals are split after each hex escape because b and e are hex digits and would otherwise
// be read as part of it.
TEST_F(ViewerTest, LongestSearchWordGivesTheColourAndAccentsCompareUpperCased) {
  // Code page 437: 0x81 is u umlaut, 0x9A its capital.
  Open(
      "Dogged dogs \x81"
      "ber \x9A"
      "BERALL\r\n",
      Opening{.words = {"dog", "dogged",
                        "\x9A"
                        "ber"}});
  EXPECT_EQ(Attr(1, 1), kMarkAttrs[1]);
  EXPECT_EQ(Attr(1, 8), kMarkAttrs[0]);
  EXPECT_EQ(Attr(1, 13), kMarkAttrs[2]);
  EXPECT_EQ(Attr(1, 18), kMarkAttrs[2]);
  EXPECT_EQ(Attr(1, 17), kTextAttr);
}

// 77 letters and a blank put "dogmatic" at column 79, so "do" ends row 1 and "gmatic" starts row
// 2. Seen alone, row 2 has no word beginning with DOG; the mark must be worked out from the line,
// not from the row.
TEST_F(ViewerTest, AWordReachingIntoAWrappedRowKeepsItsMark) {
  Open(std::string(77, 'x') + " dogmatic\r\n", Opening{.wrap = true, .words = {"DOG"}});
  EXPECT_EQ(Attr(1, 78), kTextAttr);
  EXPECT_EQ(Attr(1, 79), kMarkAttrs[0]);
  EXPECT_EQ(Attr(1, 80), kMarkAttrs[0]);
  EXPECT_EQ(Row(2), "gmatic");
  EXPECT_EQ(Attr(2, 1), kMarkAttrs[0]);
  EXPECT_EQ(Attr(2, 6), kMarkAttrs[0]);
  EXPECT_EQ(Attr(2, 7), kTextAttr);
}

// 200 lines with marked words on lines 10, 150 and 190.
std::string MarkedText() {
  std::string text;
  for (int i = 1; i <= 200; ++i) {
    text +=
        "line " + std::to_string(i) + (i == 10 || i == 150 || i == 190 ? " the dog" : "") + "\r\n";
  }
  return text;
}

struct MoveCase {
  const char* name;
  std::string keys;
  std::int64_t top;
  std::string message;  // on the key row afterwards ("" for the keys)
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveTest : public ViewerTest, public ::testing::WithParamInterface<MoveCase> {};

// The message row is checked in every case, so a message that appears without cause, or stays too
// long, fails even where the top is right.
TEST_P(MoveTest, KeysMoveTheTop) {
  const MoveCase& c = GetParam();
  Open(MarkedText(), Opening{.words = {"DOG"}});
  ASSERT_TRUE(Type(c.keys));
  EXPECT_EQ(Top(), c.top);
  EXPECT_EQ(Row(1), "line " + std::to_string(c.top) +
                        (c.top == 10 || c.top == 150 || c.top == 190 ? " the dog" : ""));
  const std::string bottom = ScreenText(25);
  if (c.message.empty()) {
    EXPECT_EQ(bottom.substr(0, 9), " Esc Quit") << bottom;
  } else {
    EXPECT_EQ(bottom, " " + c.message);
    EXPECT_EQ(ScreenAttr(25, 1), kMessageAttr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MoveTest,
    ::testing::Values(
        MoveCase{"DownUp", kDown + kDown + kDown + kUp, 3, ""}, MoveCase{"UpAtTheTop", kUp, 1, ""},
        MoveCase{"PageDownUp", kPgDn + kPgDn + kPgUp, 24, ""}, MoveCase{"SpaceAndB", "  b", 24, ""},
        MoveCase{"EndHome", kEnd + kHome, 1, ""}, MoveCase{"CtrlEnd", kCtrlEnd, 178, ""},
        MoveCase{"CtrlHome", kPgDn + kCtrlHome, 1, ""},
        MoveCase{"DownAtTheEnd", kEnd + kDown + "j", 178, ""},
        MoveCase{"PageDownToTheEnd", kEnd + kUp + kPgDn, 178, ""},
        MoveCase{"GoToLine", "g120\r", 120, ""}, MoveCase{"GoToLineNearTheEnd", "g195\r", 195, ""},
        MoveCase{"GoToLinePastTheEnd", "g99999\r", 178, ""},
        MoveCase{"GoToLineZero", kPgDn + "g0\r", 1, ""},
        MoveCase{"GoToLineEdited", "g129\x7f\r", 12, ""},
        MoveCase{"GoToLineEscCancels", "g12\x1b", 1, ""},
        MoveCase{"GoToLineLettersIgnored", "g1x5\r", 15, ""}, MoveCase{"NextMarks", "nn", 150, ""},
        MoveCase{"NoMarkBelow", "nnnn", 190, "No marked word below this line"},
        MoveCase{"PreviousMarks", kEnd + "NN", 10, ""},
        MoveCase{"NoMarkAbove", "nN", 10, "No marked word above this line"},
        MoveCase{"F3AndShiftF3", kF3 + kF3 + kF3 + kShiftF3, 150, ""},
        // The end is on the screen: the top does not go down, but the message goes.
        MoveCase{"MessageGoesWithTheNextKey", "nnnn" + kDown, 190, ""}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(ViewerTest, TheFirstMarkAtOrAfterTheOpeningLineIsBroughtIntoView) {
  // Line 10's mark is on the first screen: nothing moves.
  Open(MarkedText(), Opening{.words = {"dog"}, .first = 5, .last = 8});
  EXPECT_EQ(Top(), 5);
  // After line 10 the next mark is on line 150.
  Open(MarkedText(), Opening{.words = {"dog"}, .first = 11, .last = 12});
  EXPECT_EQ(Top(), 150);
  // Sideways too: a mark beyond column 80 of a cut line.
  Open(std::string(120, '-') + " dog\r\n", Opening{.words = {"dog"}});
  EXPECT_EQ(Top(), 1);
  // The word starts at column 122 of the line. The test looks for it in the row instead of fixing
  // the offset, so it only requires that the word is on the screen.
  const std::string row = Row(1);
  ASSERT_NE(row.find("dog"), std::string::npos) << row;
  EXPECT_EQ(Attr(1, static_cast<int>(row.find("dog")) + 1), kMarkAttrs[0]);
}

TEST_F(ViewerTest, FindIgnoresCaseMarksTheTextAndWrapsRound) {
  std::string text = NumberedLines(100);
  text.replace(text.find("line 60\r"), 7, "line 60 with a Zebra");
  text.replace(text.find("line 7\r"), 6, "line 7 zebra");
  Open(text);
  ASSERT_TRUE(Type("/zEBRA\r"));
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(Attr(1, 7), kTextAttr);
  EXPECT_EQ(Attr(1, 8), kFoundAttr);
  EXPECT_EQ(Attr(1, 12), kFoundAttr);
  EXPECT_EQ(Attr(1, 13), kTextAttr);
  ASSERT_TRUE(Type("/\r"));  // the same text again
  EXPECT_EQ(Top(), 60);
  EXPECT_EQ(Row(1), "line 60 with a Zebra");
  EXPECT_EQ(ScreenText(25).substr(0, 9), " Esc Quit");
  ASSERT_TRUE(Type("/\r"));
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(ScreenText(25), " Search wrapped round to the start");
  // A search that fails leaves the top where it was.
  ASSERT_TRUE(Type("/gnu\r"));
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(ScreenText(25), " Not found: gnu");
  // The prompt shows what is typed; Backspace on an empty field leaves it.
  ASSERT_TRUE(Type("/ab"));
  EXPECT_EQ(ScreenText(25), " Find: ab");
  // Two of these empty the field; the third, on the empty field, closes the prompt without a
  // search or a message.
  ASSERT_TRUE(Type("\x7f\x7f\x7f"));
  EXPECT_EQ(ScreenText(25).substr(0, 9), " Esc Quit");
}

TEST_F(ViewerTest, MouseWheelScrollsAndTheLineFigureAsksForALine) {
  SetHeadlessMouse(true);
  Open(NumberedLines(100));
  // Button 65 is a notch down and 64 a notch up, each worth three lines. Both reports wait before
  // a single Step, which handles the two: 1 + 3 + 3 = 7.
  FeedKeys("\x1b[<65;10;5M\x1b[<65;10;5M");
  ASSERT_TRUE(loop_->Step());
  EXPECT_EQ(Top(), 7);
  FeedKeys("\x1b[<64;10;5M");
  ASSERT_TRUE(loop_->Step());
  EXPECT_EQ(Top(), 4);
  // A click beside the figure does nothing; on it, the line prompt opens.
  const std::string title = ScreenText(1);
  // find counts from 0 and the mouse from 1. So figure - 2 lies two columns left of the L, and
  // figure + 3 on the e of "Line".
  const int figure = static_cast<int>(title.find("Line 4")) + 1;
  FeedMouse(0, true, 1, figure - 2);
  ASSERT_TRUE(loop_->Step());
  EXPECT_EQ(ScreenText(25).substr(0, 9), " Esc Quit");
  FeedMouse(0, true, 1, figure + 3);
  ASSERT_TRUE(loop_->Step());
  EXPECT_EQ(ScreenText(25), " Go to line:");
  // The digits go to the prompt the click opened, so no g is typed first.
  ASSERT_TRUE(Type("55\r"));
  EXPECT_EQ(Top(), 55);
}

TEST_F(ViewerTest, EmptyAndBinaryFiles) {
  Open("");
  EXPECT_EQ(Row(1), "");
  EXPECT_NE(ScreenText(1).find("Line 1  100%"), std::string::npos) << ScreenText(1);
  // With no line to move to, find or mark, each of these keys must still leave the viewer running.
  EXPECT_TRUE(Type(kPgDn + kEnd + "nN/x\rg5\r"));
  EXPECT_FALSE(Type("q"));

  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
  Open(bytes);
  // Up to the LF (10) the first line; after the CR (13) the second, up to character 26.
  EXPECT_EQ(ScreenChar(2, 2), 1);
  // ScreenChar counts the title row, so its row 2 is text row 1. Byte 0 takes a column of its own,
  // which puts byte c at column c + 1 up to the tab.
  EXPECT_EQ(ScreenChar(2, 9), 8);
  EXPECT_EQ(ScreenChar(2, 10), ' ');  // the tab, to column 9
  EXPECT_EQ(Row(2), std::string("\x0b\x0c", 2));
  EXPECT_EQ(Row(3), std::string("\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19", 12));
  // Bytes 27 to 255 follow character 26 and must not appear.
  EXPECT_EQ(Row(4), "");
}

TEST_F(ViewerTest, QuitLeavesTheTextAndClearsTheKeyRow) {
  Open(NumberedLines(30));
  // With no prompt open, Esc quits.
  EXPECT_FALSE(Type("\x1b"));
  // Finish is called after the loop has ended. It leaves the cursor at the start of the cleared
  // row, where whatever is printed next will begin.
  loop_->Finish();
  EXPECT_EQ(Row(1), "line 1");
  EXPECT_EQ(ScreenText(25), "");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorCol(), 1);
}

TEST(MessageTest, ABadFileWaitsForAKey) {
  UseHeadlessConsole();
  // The key has to be there before the call, which returns only after reading one; nothing in this
  // test could feed it later.
  FeedKey('x');
  ShowMessageAndWait("/docs/gone.txt: No such file or directory");
  EXPECT_EQ(ScreenText(1), " browsit");
  EXPECT_EQ(ScreenText(3), " /docs/gone.txt: No such file or directory");
  EXPECT_EQ(ScreenText(25), "");
}

}  // namespace
}  // namespace lexi

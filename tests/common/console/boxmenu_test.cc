// BOXMENU on the headless screen: the lines and the window's width, the scroll bar, every key
// and the mouse, and the screen left as it was found. The screen as the menu last showed it is
// taken from the headless terminal drawing.
#include "common/console/boxmenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/console/console.h"
#include "tests/common/console/screen_cells.h"

namespace lexi {
namespace {

using testing::CellAt;
using testing::Cells;
using testing::Chars;
using testing::FillPattern;
using testing::Snapshot;

// The searcher's menu: rows 5-14 from column 10, its colours and frame.
constexpr int kTop = 5;
constexpr int kLeft = 10;
constexpr int kBottom = 14;
const int kFrame = MakeAttr(9, 7);
const int kItem = MakeAttr(7, 1);
const int kSel = MakeAttr(15, 4);

// A key is a character with a scan code. The extended keys have character 0 and are told apart by
// scan code, while Enter, Esc and the Ctrl letters have a control character and scan code 0.
constexpr Key kUp{0, 72}, kDown{0, 80}, kPgUp{0, 73}, kPgDn{0, 81}, kHome{0, 71}, kEnd{0, 79},
    kCtrlPgUp{0, 132}, kCtrlPgDn{0, 118}, kEnter{13, 0}, kEsc{27, 0}, kCtrlC{3, 0},
    kCtrlE{5, 0}, kCtrlQ{17, 0}, kCtrlR{18, 0}, kCtrlX{24, 0};

// items[0] unused, then "Item 1" .. "Item n".
std::vector<std::string> Numbered(int n) {
  // Choices count from 1, so slot 0 is a filler. Numbered(0) returns just that filler, which is
  // how the tests make an empty list.
  std::vector<std::string> items{""};
  for (int i = 1; i <= n; ++i) items.push_back("Item " + std::to_string(i));
  return items;
}

// Keys are queued before the menu starts and it then reads them in order, so a list should end
// with a key that closes the menu.
void FeedKeyList(const std::vector<Key>& keys) {
  for (const Key& k : keys) FeedKey(k.ch, k.scan);
}

// Queues the press and the release together, before the menu looks. Button 0 is the left one and 1
// the right one.
void Click(int row, int col, int button = 0) {
  FeedMouse(button, true, row, col);
  FeedMouse(button, false, row, col);
}

// Rows and columns are those of the list itself; the frame lies one cell outside. The shadow
// number sets both side and colour: the probes below find -3 on the right in attribute 8, and -1
// and 8 on the left in attributes 0 and 8.
struct Window {
  int top = kTop;
  int left = kLeft;
  int bottom = kBottom;
  int shadow = -3;
};

// The menu puts the screen back before it returns, so its picture must be caught while it runs.
// The sink looks at the screen on each drawing and keeps it if it differs from the one Run saved;
// the final restoring equals that one and is skipped, which leaves the last menu picture in
// shown_.
class BoxMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessConsole();
    FillPattern();
    SetHeadlessTerminalSink([this](std::string_view) {
      const Cells now = Snapshot();
      // Without this test the restored screen would overwrite the menu's picture, and the checks
      // on shown_ would look at the background.
      if (now != before_) {
        shown_ = now;
        // Taken at the same drawing as shown_, because by the time BOXMENU has returned the cursor
        // is back as it was.
        cursor_while_shown_ = GetCursorState().visible;
      }
    });
  }

  // Returns BOXMENU's choice, 0 for backing out. The keys or clicks must have been fed by the
  // caller, and a screen pattern must be in place, before this is called.
  int Run(const std::vector<std::string>& items, const Window& w = Window{}, int mouse = 0) {
    // Must come right before the menu call: the sink compares with this copy to tell a menu
    // picture from the background.
    before_ = Snapshot();
    return BOXMENU(mouse, items, w.top, w.left, w.bottom, 3, kFrame, kItem, kSel, 1,
                   "Select file or Esc", 0, w.shadow);
  }

  // Column `col` of rows kTop..kBottom as the menu showed it.
  std::string ShownColumn(int col) const {
    std::string text;
    // A cell holds the character in its low byte and the colour above it; the cast to char drops
    // the colour. Rows 5 to 14 give a string of 10 characters.
    for (int row = kTop; row <= kBottom; ++row) text.push_back(static_cast<char>(CellAt(shown_, row, col)));
    return text;
  }

  // The screen at the start of the latest Run, and the last differing screen seen since. shown_
  // isn't reset between runs.
  Cells before_{};
  Cells shown_{};
  // Stays -1 until a changed screen has been seen, so a menu that drew nothing isn't taken for one
  // that hid the cursor.
  int cursor_while_shown_ = -1;
};

// The list is as wide as its longest item plus a blank on either side: "abcd" gives 4 + 2 = 6.
// Text is cut at 73 characters, so the widest list is 75. With no items the 14 characters of
// "...no items..." set the width, without extra blanks.
TEST_F(BoxMenuTest, CountAndWidthComeFromTheItems) {
  const std::string long_item(80, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> items;
    int width;
    std::vector<std::string> lines;  // the first rows of the list
    std::vector<Key> keys;
    // In the first case Down and Enter return 2, so a blank line between items can be chosen and
    // keeps its own number.
    int choice;
  } cases[] = {
      {"empty items before the last are blank lines", {"", "a", "", "abcd", "", ""}, 6,
       {" a    ", "      ", " abcd ", "      "}, {kDown, kEnter}, 2},
      {"a long item is cut", {"", "ab", long_item}, 75,
       {" ab" + std::string(72, ' '), " " + std::string(73, 'x') + " "}, {kDown, kEnter}, 2},
      {"item 0 is never shown", {"zero", "x"}, 3, {" x ", "   "}, {kEnter}, 1},
      {"nothing to show", {"", "", ""}, 14, {"...no items..."}, {kEnter}, 0},
  };
  // From column 3 the widest window, its frame and its shadow fit on the screen.
  const int left = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    FeedKeyList(c.keys);
    // The widest list runs from column 3 to 77, which puts the frame's right side at column 78,
    // still on the 80-column screen.
    EXPECT_EQ(Run(c.items, Window{kTop, left, kBottom, -3}), c.choice);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const int row = kTop + static_cast<int>(i);
      // Comparing exactly c.width columns also checks the padding, since shorter items must be
      // filled with blanks up to the frame.
      EXPECT_EQ(Chars(shown_, row, left, left + c.width - 1), c.lines[i]);
    }
    // The frame's right side lies just past the width.
    EXPECT_EQ(CellAt(shown_, kTop, left + c.width) & 0xFF, 0xBA);
    // One row higher is the title row, where the same column must hold the frame's upper right
    // corner.
    EXPECT_EQ(CellAt(shown_, kTop - 1, left + c.width) & 0xFF, 0xB7);
  }
}

// A vector with nothing but slot 0 is the smallest list. The notice takes the first row in the
// highlight colour although there is nothing to choose, and the row below is blank over the same
// 14 columns.
TEST_F(BoxMenuTest, EmptyListShowsNoItemsInTheHighlight) {
  FeedKeyList({kEsc});
  EXPECT_EQ(Run({""}), 0);
  EXPECT_EQ(CellAt(shown_, kTop, kLeft) >> 8, kSel);
  EXPECT_EQ(Chars(shown_, kTop + 1, kLeft, kLeft + 13), std::string(14, ' '));
}

// Two Downs move the highlight from row 5 to row 7, which is Item 3. Esc then returns 0, not the
// highlighted number.
TEST_F(BoxMenuTest, LinesAndHighlight) {
  FeedKeyList({kDown, kDown, kEsc});
  EXPECT_EQ(Run(Numbered(30)), 0);
  // "Item 30" is the longest: width 9; the title is cut to 7 characters.
  EXPECT_EQ(Chars(shown_, kTop - 1, kLeft - 1, kLeft + 9), "\xD6[Select ]\xB7");
  // One blank, six characters and two more blanks make up the width of 9.
  EXPECT_EQ(Chars(shown_, kTop, kLeft, kLeft + 8), " Item 1  ");
  EXPECT_EQ(Chars(shown_, kTop + 2, kLeft, kLeft + 8), " Item 3  ");
  for (int row = kTop; row <= kBottom; ++row) {
    for (int col = kLeft; col <= kLeft + 8; ++col) {
      // Looks at the whole list area, so a highlight left behind on rows 5 or 6 by the moves would
      // be found, as would one that stops short of the last column.
      EXPECT_EQ(CellAt(shown_, row, col) >> 8, row == kTop + 2 ? kSel : kItem) << row << "," << col;
    }
  }
}

// An arrow takes the place of the bar's end cell when items are hidden on that side. With 30 items
// and 10 rows, one PgDn shows 11 to 20 and both arrows; a second shows 21 to 30 and leaves just
// the upper one. Eleven items are the smallest list that needs a bar: Ctrl+PgDn shows 2 to 11.
TEST_F(BoxMenuTest, ScrollBarShowsWhatIsAboveAndBelow) {
  const std::string bar(1, '\xB2');
  struct Case {
    int items;
    std::vector<Key> keys;
    std::string column;  // the frame's right side, rows kTop..kBottom
    const char* top_line;
  } cases[] = {
      {30, {kEsc}, std::string(9, '\xB2') + "\x19", " Item 1  "},
      {30, {kPgDn, kEsc}, "\x18" + std::string(8, '\xB2') + "\x19", " Item 11 "},
      {30, {kPgDn, kPgDn, kEsc}, "\x18" + std::string(9, '\xB2'), " Item 21 "},
      {11, {kCtrlPgDn, kEsc}, "\x18" + std::string(9, '\xB2'), " Item 2  "},
      {10, {kEsc}, std::string(10, '\xBA'), " Item 1  "},  // it fits: no bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top_line);
    FillPattern();
    FeedKeyList(c.keys);
    // The choice isn't looked at here, as the cases end with Esc and the checks concern the
    // picture.
    Run(Numbered(c.items));
    // "Item 10" and longer: the list is 9 columns wide, the bar in the column after it.
    EXPECT_EQ(ShownColumn(kLeft + 9), c.column);
    // The bottom cell may hold an arrow, a bar piece or plain frame; in each case it has the
    // frame's colour.
    EXPECT_EQ(CellAt(shown_, kBottom, kLeft + 9) >> 8, kFrame);
    EXPECT_EQ(Chars(shown_, kTop, kLeft, kLeft + 8), c.top_line);
  }
}

// Paging moves the window and keeps the highlight on its row where it can. In the case with End,
// four Downs and PgUp, End gives item 10, the Downs scroll to items 5 to 14, and PgUp stops at
// items 1 to 10 with the highlight still on the bottom row, so Enter returns 10.
TEST_F(BoxMenuTest, Keys) {
  // Keypad digits with Num Lock on carry the scan codes of Home, End, PgDn and Up.
  const Key pad7{'7', 71}, pad1{'1', 79}, pad3{'3', 81}, pad8{'8', 72};
  // The result is read from the final Enter, which returns the number of the highlighted item; a
  // case ending in Esc must give 0 wherever the highlight was.
  struct Case {
    const char* name;
    int items;
    std::vector<Key> keys;
    int choice;
  } cases[] = {
      {"Enter chooses the highlighted line", 30, {kEnter}, 1},
      {"PgDn pages by the window", 30, {kPgDn, kEnter}, 11},
      {"PgDn twice reaches the last page", 30, {kPgDn, kPgDn, kEnter}, 21},
      {"PgDn stops at the last page", 30, {kPgDn, kPgDn, kPgDn, kEnter}, 21},
      {"PgDn keeps the highlight row", 30, {kDown, kDown, kDown, kDown, kPgDn, kEnter}, 15},
      {"PgDn keeps the highlight in the list", 25, {kEnd, kPgDn, kPgDn, kEnter}, 25},
      {"PgDn in a list that fits", 5, {kDown, kPgDn, kEnter}, 2},
      {"Ctrl+C is PgDn", 30, {kCtrlC, kEnter}, 11},
      {"PgUp pages back", 30, {kPgDn, kPgDn, kPgUp, kEnter}, 11},
      {"PgUp to the top keeps the highlight row", 30,
       {kEnd, kDown, kDown, kDown, kDown, kPgUp, kEnter}, 10},
      {"Ctrl+R is PgUp", 30, {kPgDn, kCtrlR, kEnter}, 1},
      {"Up on the first item does nothing", 30, {kUp, kEnter}, 1},
      {"Up on the top row scrolls", 30, {kPgDn, kUp, kEnter}, 10},
      {"Ctrl+E is Up", 30, {kDown, kDown, kCtrlE, kEnter}, 2},
      {"Down on the bottom row scrolls", 30,
       {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter}, 11},
      {"Down stops at the last item", 30, {kCtrlPgDn, kDown, kEnter}, 30},
      {"Down stops at the end of a short list", 3, {kDown, kDown, kDown, kDown, kEnter}, 3},
      {"Ctrl+X is Down", 30, {kCtrlX, kEnter}, 2},
      {"Home goes to the top row of the window", 30, {kPgDn, kDown, kDown, kHome, kEnter}, 11},
      {"End goes to the bottom row of the window", 30, {kEnd, kEnter}, 10},
      {"End stops at the last item inside the window", 5, {kEnd, kEnter}, 5},
      {"End on the last page", 30, {kPgDn, kPgDn, kEnd, kEnter}, 30},
      {"Ctrl+PgDn goes to the last item", 30, {kCtrlPgDn, kEnter}, 30},
      {"Ctrl+PgUp goes to the first item", 30, {kCtrlPgDn, kCtrlPgUp, kEnter}, 1},
      {"Ctrl+Q Ctrl+C is Ctrl+PgDn", 30, {kCtrlQ, kCtrlC, kEnter}, 30},
      {"Ctrl+Q Ctrl+R is Ctrl+PgUp", 30, {kPgDn, kDown, kCtrlQ, kCtrlR, kEnter}, 1},
      {"Ctrl+Q drops any other key", 30, {kCtrlQ, kDown, kCtrlQ, kPgDn, kEnter}, 1},
      {"Characters are not the extended keys of their scan codes", 30,
       {kDown, kDown, pad7, pad1, pad3, pad8, kEnter}, 3},
      {"Esc backs out", 30, {kDown, kEsc}, 0},
      {"Enter on an empty list backs out", 0, {kEnter}, 0},
      {"Keys on an empty list", 0, {kDown, kPgDn, kEnd, kCtrlPgDn, kUp, kEsc}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No pattern is refilled here, since these cases check the returned number and not the
    // picture.
    FeedKeyList(c.keys);
    EXPECT_EQ(Run(Numbered(c.items)), c.choice);
    EXPECT_EQ(ReadKeyNow().ch, 0);  // every key was read, none more
  }
}

// Clicks are judged by where they land: on a line they choose it, on an arrow they move the
// highlight by one, elsewhere they leave the menu open. Cases of the last two kinds add Enter to
// learn where the highlight stands.
TEST_F(BoxMenuTest, Mouse) {
  SetHeadlessMouse(true);
  // The mouse has to be switched on before the reset, which then reports two buttons; the same
  // number is passed to Run below.
  ASSERT_EQ(MouseReset(), 2);
  // 30 items: the list is columns 10-18, the scroll bar column 19.
  constexpr int kBar = kLeft + 9;
  // The input is a function because keys and clicks must be queued in a set order, and just before
  // the case runs. A choice of -1 marks a case that has a lower limit in place of an exact result.
  struct Case {
    const char* name;
    int items;
    std::function<void()> feed;
    int choice;
  } cases[] = {
      {"a click on the third line after PgDn", 30, [] { FeedKeyList({kPgDn}); Click(kTop + 2, 12); }, 13},
      {"a click on the first line", 30, [] { Click(kTop, kLeft); }, 1},
      {"a click on a line's last column", 30, [] { Click(kTop + 1, kLeft + 8); }, 2},
      {"the right button backs out", 30, [] { Click(kTop + 1, 12, 1); }, 0},
      {"a click below the last item does nothing", 5,
       [] { Click(kTop + 6, 12); FeedKeyList({kUp, kEnter}); }, 1},
      {"clicks outside the list do nothing", 30,
       [] {
         // In turn: below the window, right of the scroll bar, on the title row and on the frame's
         // left side. Enter then returns 1, which shows that the highlight hasn't moved.
         Click(20, 12);
         Click(kTop + 1, 25);
         Click(kTop - 1, 12);
         Click(kTop + 1, kLeft - 1);
         FeedKeyList({kEnter});
       }, 1},
      {"a click on the down arrow moves down", 30,
       [] { Click(kBottom, kBar); FeedKeyList({kEnter}); }, 2},
      {"a click on the down arrow on the bottom row scrolls", 30,
       [] { FeedKeyList({kEnd}); Click(kBottom, kBar); FeedKeyList({kEnter}); }, 11},
      {"a click on the up arrow", 30,
       [] { FeedKeyList({kPgDn}); Click(kTop, kBar); FeedKeyList({kEnter}); }, 10},
      {"a click on the bar between the arrows does nothing", 30,
       [] { Click(kTop + 4, kBar); FeedKeyList({kEnter}); }, 1},
      {"no up arrow before the list has scrolled", 30,
       [] { FeedKeyList({kDown}); Click(kTop, kBar); FeedKeyList({kEnter}); }, 2},
      {"a click on an empty list backs out", 0, [] { Click(kTop, kLeft); }, 0},
      {"holding the button on the down arrow repeats", 30,
       [] {
         // End puts the highlight on the bottom row, item 10, so further steps down must scroll
         // the list.
         FeedKeyList({kEnd});
         // A press without its release, so the button counts as held while the later input is
         // handed out.
         FeedMouse(0, true, kBottom, kBar);
         // Pointer reports with the button still held, then the release.
         for (int i = 0; i < 6; ++i) FeedKeysWhenAsked("\x1b[<32;19;14M");
         // The release and the Enter are held back until the menu asks, like the reports before
         // them. Queued at once, they could end the hold before it had time to repeat.
         FeedMouseWhenAsked(0, false, kBottom, kBar);
         FeedKeyWhenAsked(kEnter.ch);
       }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.feed();
    const int choice = Run(Numbered(c.items), Window{}, 2);
    if (c.choice >= 0) {
      EXPECT_EQ(choice, c.choice);
    } else {
      EXPECT_GT(choice, 12);  // more than one line down from the bottom row's 10
    }
  }
}

// The windows include some that run off the screen, where saving and restoring must deal with
// cells that don't exist. The list at rows 1 to 25, for instance, has its frame on rows 0 and 26
// and in column 0.
TEST_F(BoxMenuTest, ScreenUnchangedAfterReturn) {
  struct Case {
    Window window;
    // Guards against an empty success: a menu that drew nothing would also leave the screen
    // unchanged, so one cell must be seen in its menu colour first.
    int probe_row, probe_col, probe_attr;  // a cell of the window or its shadow
  } cases[] = {
      {{kTop, kLeft, kBottom, -3}, kTop, kLeft + 10, 8},  // right of the bar: shadow
      {{kTop, kLeft, kBottom, -1}, kTop, kLeft - 3, 0},
      {{kTop, kLeft, kBottom, 8}, kTop, kLeft - 3, 8},
      {{kTop, kLeft, kBottom, 0}, kTop, kLeft - 1, kFrame},
      {{1, 1, 25, -3}, 25, 1, kItem},     // frame above, below and left of the screen
      {{3, 75, 8, -3}, 2, 74, kFrame},    // list and frame past column 80
      {{20, 2, 25, 8}, 20, 1, kFrame},    // shadow off the left, bottom off the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.top << "," << c.window.left << " shadow "
                                      << c.window.shadow);
    FillPattern();
    const Cells start = Snapshot();
    // PgDn and Down make the menu redraw before it closes, so the restored screen must be the one
    // from before the first drawing, not from a later one.
    FeedKeyList({kPgDn, kDown, kEsc});
    EXPECT_EQ(Run(Numbered(30), c.window), 0);
    EXPECT_EQ(CellAt(shown_, c.probe_row, c.probe_col) >> 8, c.probe_attr);
    const Cells end = Snapshot();
    // Goes over the whole screen, not just the window, to catch stray writes by the shadow or by
    // parts cut off at an edge. Characters and colours are both compared.
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        EXPECT_EQ(CellAt(end, row, col), CellAt(start, row, col)) << row << "," << col;
      }
    }
  }
}

TEST_F(BoxMenuTest, CursorHiddenWhileShownThenAsBefore) {
  // Both starting states are needed: with one alone, a menu that simply turned the cursor on, or
  // left it off, at the end would pass.
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    FillPattern();
    ShowCursor(visible);
    FeedKeyList({kEsc});
    Run(Numbered(3));
    EXPECT_EQ(cursor_while_shown_, 0);
    EXPECT_EQ(GetCursorState().visible, visible ? 1 : 0);
  }
}

}  // namespace
}  // namespace lexi

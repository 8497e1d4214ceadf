// WINDMAN on the headless screen: frame styles, titles, shadows, the explode and windows that
// reach past the screen's edges, read back cell by cell.
#include "common/console/windman.h"

#include <gtest/gtest.h>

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

class WindmanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessConsole();
    FillPattern();
  }
};

TEST_F(WindmanTest, EveryStyleAndTheBlankFrame) {
  struct Case {
    int style;
    const char* top;
    const char* side;
    const char* bottom;
  } cases[] = {
      {1, "\xDA\xC4\xC4\xC4\xC4\xBF", "\xB3    \xB3", "\xC0\xC4\xC4\xC4\xC4\xD9"},
      {2, "\xC9\xCD\xCD\xCD\xCD\xBB", "\xBA    \xBA", "\xC8\xCD\xCD\xCD\xCD\xBC"},
      {3, "\xD6\xC4\xC4\xC4\xC4\xB7", "\xBA    \xBA", "\xD3\xC4\xC4\xC4\xC4\xBD"},
      {4, "\xD5\xCD\xCD\xCD\xCD\xB8", "\xB3    \xB3", "\xD4\xCD\xCD\xCD\xCD\xBE"},
      {5, "\xDC\xDC\xDC\xDC\xDC\xDC", "\xDD    \xDE", "\xDF\xDF\xDF\xDF\xDF\xDF"},
      {0, "      ", "      ", "      "},
      {6, "      ", "      ", "      "},
      {-1, "      ", "      ", "      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    FillPattern();
    const Cells before = Snapshot();
    WINDMAN(5, 10, 6, 13, c.style, 14, 1, 0, 0, 15, "", 0, 1);
    EXPECT_EQ(Chars(4, 9, 14), c.top);
    EXPECT_EQ(Chars(5, 9, 14), c.side);
    EXPECT_EQ(Chars(6, 9, 14), c.side);
    EXPECT_EQ(Chars(7, 9, 14), c.bottom);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const bool in_frame = row >= 4 && row <= 7 && col >= 9 && col <= 14;
        if (in_frame) {
          EXPECT_EQ(ScreenAttr(row, col), 0x1E) << row << "," << col;
        } else {
          EXPECT_EQ(ScreenChar(row, col) | (ScreenAttr(row, col) << 8), CellAt(before, row, col))
              << row << "," << col;
        }
      }
    }
  }
}

TEST_F(WindmanTest, TitleIsBracketedAndCutToTheWidth) {
  struct Case {
    int style;
    int width;
    const char* title;
    std::string top;
    int title_chars;
  } cases[] = {
      {1, 16, "Select file or Esc", "\xDA[Select file or]\xBF", 14},
      {1, 6, "Ab", "\xDA[Ab]\xC4\xC4\xBF", 2},
      {1, 6, "", "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 0},
      {1, 2, "Title", "\xDA[]\xBF", 0},
      {1, 1, "Title", "\xDA\xC4\xBF", 0},
      {0, 6, "Ab", " [Ab]   ", 2},
  };
  const int window = MakeAttr(9, 7);
  const int title = MakeAttr(1, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    FillPattern();
    const int left = 10;
    const int right = left + c.width - 1;
    WINDMAN(5, left, 7, right, c.style, 9, 7, 0, 0, 1, c.title, 0, 1);
    EXPECT_EQ(Chars(4, left - 1, right + 1), c.top);
    for (int col = left - 1; col <= right + 1; ++col) {
      const bool title_text = col >= left + 1 && col < left + 1 + c.title_chars;
      EXPECT_EQ(ScreenAttr(4, col), title_text ? title : window) << col;
    }
  }
}

// The shadow's cells as the table of modes defines them, for the interior (t, l, b, r).
bool InShadow(int shadow, int t, int l, int b, int r, int row, int col) {
  if (shadow == 0) return false;
  if (shadow <= -3) {
    return (row >= t && row <= b + 1 && col >= r + 2 && col <= r + 3) ||
           (row == b + 2 && col >= l + 1 && col <= r + 3);
  }
  return (row >= t && row <= b + 1 && col >= l - 3 && col <= l - 2) ||
         (row == b + 2 && col >= l - 3 && col <= r - 1);
}

TEST_F(WindmanTest, ShadowOnItsSideWithItsAttributeOrShade) {
  struct Case {
    int shadow;
    int attr;
    bool shade;  // the cells overwritten with the light shade
  } cases[] = {{-1, 0, false}, {-2, 8, false}, {-3, 8, false}, {-7, 8, false},
               {8, 8, true},   {0x1E, 0x1E, true}, {0, 0, false}};
  const int t = 10, l = 20, b = 12, r = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shadow);
    FillPattern();
    const Cells before = Snapshot();
    WINDMAN(t, l, b, r, 2, 15, 1, 0, c.shadow, 14, "Shadow", 0, 1);
    int shadow_cells = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        if (row >= t - 1 && row <= b + 1 && col >= l - 1 && col <= r + 1) continue;  // frame
        const int old_char = CellAt(before, row, col) & 0xFF;
        if (InShadow(c.shadow, t, l, b, r, row, col)) {
          ++shadow_cells;
          EXPECT_EQ(ScreenChar(row, col), c.shade ? 0xB0 : old_char) << row << "," << col;
          EXPECT_EQ(ScreenAttr(row, col), c.attr) << row << "," << col;
        } else {
          EXPECT_EQ(ScreenChar(row, col) | (ScreenAttr(row, col) << 8), CellAt(before, row, col))
              << row << "," << col;
        }
      }
    }
    // Two columns beside the four rows from the top, and the row below the frame's width.
    EXPECT_EQ(shadow_cells, c.shadow == 0 ? 0 : 2 * 4 + (r - l + 3));
  }
}

TEST_F(WindmanTest, ExplodeEndsInTheSamePicture) {
  struct Case {
    int top, left, bottom, right, explode, shadow;
  } cases[] = {
      {10, 20, 13, 59, 5, -3},  // wider than tall
      {5, 38, 20, 41, -1, 8},   // taller than wide, no delay
      {12, 40, 12, 40, 1, -1},  // one cell
      {3, 3, 8, 76, 2, -2},     // even sizes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.explode);
    FillPattern();
    WINDMAN(c.top, c.left, c.bottom, c.right, 4, 7, 1, c.explode, c.shadow, 14, "Grow", 0, 1);
    const Cells grown = Snapshot();
    FillPattern();
    WINDMAN(c.top, c.left, c.bottom, c.right, 4, 7, 1, 0, c.shadow, 14, "Grow", 0, 1);
    EXPECT_EQ(grown, Snapshot());
  }
}

TEST_F(WindmanTest, ExplodeDrawsTheMiddleFrameFirst) {
  // A 4 x 40 interior grows in two steps: the middle 2 rows x 20 columns, then the whole.
  bool middle_seen = false;
  SetHeadlessTerminalSink([&](std::string_view) {
    if (ScreenChar(9, 29) == 0xC9 && ScreenChar(12, 50) == 0xBC) middle_seen = true;
  });
  WINDMAN(9, 20, 12, 59, 2, 7, 1, 5, 0, 7, "", 0, 1);
  EXPECT_TRUE(middle_seen);
  EXPECT_EQ(ScreenChar(8, 19), 0xC9);
  EXPECT_EQ(ScreenChar(9, 29), ' ');
}

// Windows whose frame or shadow reach past an edge: what lies off the screen is left out, and
// nothing lands on other rows or columns.
TEST_F(WindmanTest, FrameAndShadowOffTheScreenAreLeftOut) {
  struct Case {
    int top, left, bottom, right, shadow;
    int probe_row, probe_col, probe_char;
  } cases[] = {
      {1, 1, 3, 5, -1, 4, 1, 0xC4},      // above and left: the bottom line without its corner
      {10, 76, 11, 80, -3, 9, 75, 0xDA},  // right: no side in column 81, no shadow
      {24, 10, 25, 20, 8, 24, 7, 0xB0},   // below: no bottom line, no shadow row
      {1, 2, 25, 79, 8, 25, 1, 0xB3},     // every edge
      {-5, -10, 40, 100, -3, 1, 1, ' '},  // larger than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.top << "," << c.left);
    FillPattern();
    const Cells before = Snapshot();
    WINDMAN(c.top, c.left, c.bottom, c.right, 1, 15, 1, 0, c.shadow, 14, "Off", 0, 1);
    EXPECT_EQ(ScreenChar(c.probe_row, c.probe_col), c.probe_char);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const bool footprint = row >= c.top - 1 && row <= c.bottom + 2 && col >= c.left - 3 &&
                               col <= c.right + 3;
        const bool interior =
            row >= c.top && row <= c.bottom && col >= c.left && col <= c.right;
        if (interior) {
          EXPECT_EQ(ScreenChar(row, col), ' ') << row << "," << col;
          EXPECT_EQ(ScreenAttr(row, col), 0x1F) << row << "," << col;
        } else if (!footprint) {
          EXPECT_EQ(ScreenChar(row, col) | (ScreenAttr(row, col) << 8), CellAt(before, row, col))
              << row << "," << col;
        }
      }
    }
  }
}

TEST_F(WindmanTest, EmptyInteriorDrawsNothing) {
  const Cells before = Snapshot();
  WINDMAN(5, 10, 4, 20, 1, 15, 1, 3, -3, 14, "None", 0, 1);
  WINDMAN(5, 10, 6, 9, 1, 15, 1, 0, 8, 14, "None", 0, 1);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace lexi

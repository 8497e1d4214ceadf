/*
 * Draws a framed text window with an optional title and shadow, either at once or growing from its
 * centre. WINDMAN packs the appearance into a Look and hands it with a Rect to DrawWindow, once or
 * for each growth step; DrawWindow prints the frame and blank interior, then the shadow. The
 * rectangle names the interior, so the frame lies one cell outside it. Text goes through
 * PrintClipped, which cuts it to the screen, so a frame may hang over the edges.
 */
#include "common/console/windman.h"

#include <algorithm>
#include <string>

#include "common/console/console.h"

namespace lexi {
namespace {

// Frame characters of styles 1-5, indexed by style - 1.
constexpr std::string_view kTopLeft = "\xDA\xC9\xD6\xD5\xDC";
constexpr std::string_view kTopRight = "\xBF\xBB\xB7\xB8\xDC";
constexpr std::string_view kLeftSide = "\xB3\xBA\xBA\xB3\xDD";
constexpr std::string_view kRightSide = "\xB3\xBA\xBA\xB3\xDE";
constexpr std::string_view kBottomLeft = "\xC0\xC8\xD3\xD4\xDF";
constexpr std::string_view kBottomRight = "\xD9\xBC\xBD\xBE\xDF";
constexpr char kSingleLine = '\xC4';
constexpr char kDoubleLine = '\xCD';
constexpr char kLowerHalf = '\xDC';
constexpr char kUpperHalf = '\xDF';
constexpr char kLightShade = '\xB0';
constexpr int kShadowAttr = 8;  // dark grey on black

struct FrameLines {
  std::string top;
  std::string side;
  std::string bottom;
};

// The three lines of a frame around an interior `w` columns wide.
FrameLines BuildLines(int style, int w) {
  // Any other style gives a frame of spaces, still w + 2 wide, so it covers the same cells.
  if (style < 1 || style > 5) {
    const std::string blanks(static_cast<size_t>(w) + 2, ' ');
    return {blanks, blanks, blanks};
  }
  const size_t i = static_cast<size_t>(style) - 1;
  // Odd styles draw single horizontal lines, even ones double; the half-block frame has its
  // own character for each.
  const char top_fill = style == 5 ? kLowerHalf : (style % 2 == 1 ? kSingleLine : kDoubleLine);
  const char bottom_fill = style == 5 ? kUpperHalf : top_fill;
  const size_t n = static_cast<size_t>(w);
  return {kTopLeft[i] + std::string(n, top_fill) + kTopRight[i],
          kLeftSide[i] + std::string(n, ' ') + kRightSide[i],
          kBottomLeft[i] + std::string(n, bottom_fill) + kBottomRight[i]};
}

struct Rect {
  int top, left, bottom, right;
  bool operator==(const Rect&) const = default;
};

// The appearance shared by all growth steps. `shadow` is mode and colour in one: 0 is none,
// negative values go through FillAttr, and a positive value is itself the attribute of printed
// shade characters.
struct Look {
  int style;
  int attr;
  int title_attr;
  int shadow;
  std::string_view title;
  int page;
  int fast;
};

void DrawShadow(const Rect& r, const Look& look) {
  if (look.shadow == 0) return;
  // -3 and below put the shadow to the right of the frame, other values to the left; it is two
  // columns wide and starts one row down.
  if (look.shadow <= -3) {
    FillAttr(r.top, r.right + 2, r.bottom + 1, r.right + 3, kShadowAttr, look.page, look.fast);
    FillAttr(r.bottom + 2, r.left + 1, r.bottom + 2, r.right + 3, kShadowAttr, look.page,
             look.fast);
  } else if (look.shadow < 0) {
    // -1 gives black on black, -2 dark grey on black.
    const int attr = look.shadow == -1 ? 0 : kShadowAttr;
    FillAttr(r.top, r.left - 3, r.bottom + 1, r.left - 2, attr, look.page, look.fast);
    FillAttr(r.bottom + 2, r.left - 3, r.bottom + 2, r.right - 1, attr, look.page, look.fast);
  } else {
    const std::string side(2, kLightShade);
    for (int y = std::max(r.top, 1); y <= std::min(r.bottom + 1, kScreenRows); ++y) {
      PrintClipped(side, y, r.left - 3, look.shadow, look.page, look.fast);
    }
    // Spans left - 3 to right - 1: interior columns 10-20 give 13 characters, in columns 7-19.
    const std::string below(static_cast<size_t>(r.right - r.left + 3), kLightShade);
    PrintClipped(below, r.bottom + 2, r.left - 3, look.shadow, look.page, look.fast);
  }
}

void DrawWindow(const Rect& r, const Look& look) {
  const int w = r.right - r.left + 1;
  FrameLines lines = BuildLines(look.style, w);
  std::string_view title;
  if (!look.title.empty() && w >= 2) {
    title = look.title.substr(0, static_cast<size_t>(w) - 2);
    // The brackets and title replace as many fill characters as they add, so the line keeps its
    // width; at w = 10 the title is cut to 8 characters.
    lines.top.replace(1, title.size() + 2, "[" + std::string(title) + "]");
  }
  PrintClipped(lines.top, r.top - 1, r.left - 1, look.attr, look.page, look.fast);
  // Prints the title over itself in its own colour; left + 1 skips the corner and the opening
  // bracket.
  PrintClipped(title, r.top - 1, r.left + 1, look.title_attr, look.page, look.fast);
  // Only the rows on the screen: the side line also blanks the interior.
  for (int y = std::max(r.top, 1); y <= std::min(r.bottom, kScreenRows); ++y) {
    PrintClipped(lines.side, y, r.left - 1, look.attr, look.page, look.fast);
  }
  PrintClipped(lines.bottom, r.bottom + 1, r.left - 1, look.attr, look.page, look.fast);
  DrawShadow(r, look);
}

}  // namespace

void PrintClipped(std::string_view text, int row, int col, int attr, int page, int fast) {
  if (row < 1 || row > kScreenRows || text.empty()) return;
  // The wider type keeps col plus the text length from overflowing int.
  const long long first = col;
  const long long last = first + static_cast<long long>(text.size()) - 1;
  const long long from = std::max<long long>(first, 1);
  const long long to = std::min<long long>(last, kScreenCols);
  if (from > to) return;
  // "HELLO" at column -1 spans -1 to 3, so from is 1, to is 3, and "LLO" is printed at column 1.
  PrintAt(text.substr(static_cast<size_t>(from - first), static_cast<size_t>(to - from + 1)), row,
          static_cast<int>(from), attr, page, fast != 0);
}

void WINDMAN(int top, int left, int bottom, int right, int style, int fore, int back, int explode,
             int shadow, int title_fore, std::string_view title, int page, int fast) {
  if (bottom < top || right < left) return;
  const Look look{style,  MakeAttr(fore, back), MakeAttr(title_fore, back), shadow, title,
                  page,   fast};
  const Rect target{top, left, bottom, right};
  if (explode == 0) {
    DrawWindow(target, look);
    return;
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // Start at the centre (for an even size bottom is one above top; the first step mends that)
  // and grow the shorter side one cell a step, the longer by the rounded ratio, so that both
  // reach full size at about the same step.
  Rect r{top + height / 2, left + width / 2, bottom - height / 2, right - width / 2};
  int row_step = 1;
  int col_step = 1;
  if (width < height) {
    row_step = std::max(1, (width / 2 + height) / width);
  } else {
    // A window 40 wide and 10 high gets (5 + 40) / 10 = 4 columns a step, so both directions
    // finish in five steps.
    col_step = std::max(1, (height / 2 + width) / height);
  }
  // The body runs before the test because a one-cell window starts equal to its target and must
  // still be drawn.
  do {
    // Clamping lands each edge exactly on the target; an overshoot would keep the equality test
    // from ever ending the loop.
    r.top = std::max(r.top - row_step, top);
    r.left = std::max(r.left - col_step, left);
    r.bottom = std::min(r.bottom + row_step, bottom);
    r.right = std::min(r.right + col_step, right);
    DrawWindow(r, look);
    // A negative explode still grows the window, but without a delay between steps.
    if (explode > 0) RetraceDelay(explode);
  } while (!(r == target));
}

}  // namespace lexi

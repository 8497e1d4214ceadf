// WINDMAN: draws a framed, cleared window on the 80 x 25 screen, with an optional bracketed
// title and shadow, optionally growing it open from its centre. Every line goes straight into
// the screen cells (console.h), so the cursor and the current colour stay as they are. It keeps
// no record of the window and saves nothing: a caller that takes the window away again saves
// the covered rectangle first and restores it afterwards (BOXMENU does).
#pragma once

#include <string_view>

namespace lexi {

// Draws the window whose interior is rows `top`..`bottom` x columns `left`..`right`; the frame
// lies one cell outside the interior on every side.
//   `style`: 1 single line, 2 double line, 3 double sides with single top and bottom, 4 single
//     sides with double top and bottom, 5 half blocks; any other value a frame of blanks.
//   `fore`, `back`: the window colour MakeAttr(fore, back), for the frame, the interior blanks
//     and the title's brackets.
//   `title`: shown as "[" + title + "]" on the top line after the corner, cut to the interior
//     width less 2, its text in MakeAttr(title_fore, back); not shown when the interior is one
//     column wide. Empty: no title.
//   `explode`: 0 draws the window once; any other value grows it from its centre, drawing each
//     step over the last (the final picture is the same); a positive value is also the
//     RetraceDelay after every step.
//   `shadow`: the frame's footprint one row down and two columns aside, where the frame does not
//     cover it. 0 none; -1 on the left, black on black; -2 on the left and -3 or less on the
//     right, attribute 8; the characters stay. Positive: on the left, "\xB0" characters in
//     attribute `shadow`.
//   `page`, `fast`: passed to every cell write.
// Cells of the frame or the shadow that lie off the screen are left out (never wrapped onto
// another row). An empty interior (bottom < top or right < left) draws nothing.
void WINDMAN(int top, int left, int bottom, int right, int style, int fore, int back, int explode,
             int shadow, int title_fore, std::string_view title, int page, int fast);

// Writes `text` at (row, col) in `attr` like PrintAt, but only the cells that lie on the screen:
// the part left of column 1 or right of column 80 is left out instead of running onto the rows
// before or after. The menu's lines and the window's lines are written this way.
void PrintClipped(std::string_view text, int row, int col, int attr, int page, int fast);

}  // namespace lexi

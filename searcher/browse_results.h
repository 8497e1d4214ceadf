// BrowseResults: the result menu at the end of a search pass with a viewer set. The listed
// files' lines and a last "(Esc) Quit" line are shown in a box menu centred on the screen;
// picking a file starts the viewer on it (launch_viewer.h), and the menu comes back after every
// viewer run until Esc, the right button or the quit line.
#pragma once

#include "common/base/status.h"
#include "searcher/requests.h"
#include "searcher/results.h"

namespace lexi {

// Where the menu's list lies on the screen.
struct MenuWindow {
  int top = 0;
  int left = 0;
  int bottom = 0;
};

// The window for `lines` menu lines (the quit line included) whose longest result line is
// `longest_line` characters: centred, its rows within 3 .. 23, at column 3 for lines longer
// than 75 characters. A frame or shadow that would leave the screen is cut off by the menu.
MenuWindow ResultMenuWindow(int lines, int longest_line);

// Shows the menu of the last search's ctx.listed_count lines and runs the viewer on each file
// chosen. `request` gives the viewer its search words. Store failures come back as the Status.
Status BrowseResults(const ResultContext& ctx, const SearchRequest& request);

}  // namespace lexi

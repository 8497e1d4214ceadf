// BrowseResults: the quit line, the window, the colours and the menu loop.
#include "searcher/browse_results.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/console/boxmenu.h"
#include "common/console/console.h"
#include "searcher/launch_viewer.h"

namespace lexi {
namespace {

constexpr const char* kQuitLine = "(Esc) Quit";
constexpr const char* kMenuTitle = "Select file or Esc";
constexpr int kMenuStyle = 3;
constexpr int kMenuTitleFore = 1;
constexpr int kMenuShadow = -3;  // on the right
constexpr int kWidestCentred = 75;

}  // namespace

MenuWindow ResultMenuWindow(int lines, int longest_line) {
  MenuWindow w;
  w.top = std::max(3, 12 - lines / 2);
  w.bottom = std::min(23, lines + w.top - 1);
  w.left = longest_line <= kWidestCentred ? 40 - longest_line / 2 : 3;
  return w;
}

Status BrowseResults(const ResultContext& ctx, const SearchRequest& request) {
  const int mouse = MouseReset();
  ResultMenu& menu = *ctx.menu;
  const int n = std::min(ctx.listed_count + 1, kMaxMenuLines);
  menu.lines[static_cast<std::size_t>(n)] = kQuitLine;
  // A shorter list than the one before: none of the earlier lines may show below the quit line.
  // Every line after it is emptied, not only those up to the /TOP= count: a file-name request
  // lists its file whatever the count, so with /TOP=0 an earlier quit line lies beyond it.
  for (int i = n + 1; i <= kMaxMenuLines; ++i) menu.lines[static_cast<std::size_t>(i)].clear();
  const std::vector<std::string> items(menu.lines.begin(), menu.lines.end());
  const MenuWindow w = ResultMenuWindow(n, menu.longest_line);
  const int frame_attr = MakeAttr(9, 7);
  const int item_attr = MakeAttr(7, 1);
  const int sel_attr = MakeAttr(15, 4);
  for (;;) {
    if (mouse != 0) MouseShow();
    const int choice = BOXMENU(mouse, items, w.top, w.left, w.bottom, kMenuStyle, frame_attr,
                               item_attr, sel_attr, kMenuTitleFore, kMenuTitle, 0, kMenuShadow);
    if (mouse != 0) MouseHide();
    if (choice == 0 || choice == n) return Status::Ok();
    LEXI_RETURN_IF_ERROR(LaunchViewer(ctx, request, choice, mouse));
  }
}

}  // namespace lexi

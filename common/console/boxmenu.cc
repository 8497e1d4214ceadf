#include "common/console/boxmenu.h"

#include <algorithm>
#include <cstdint>

#include "common/console/console.h"
#include "common/console/windman.h"

namespace lexi {
namespace {

// Character codes of the control keys the menu knows (Enter and Esc come from the console), and
// scan codes of the extended ones.
constexpr int kCtrlC = 3;
constexpr int kCtrlE = 5;
constexpr int kCtrlQ = 17;
constexpr int kCtrlR = 18;
constexpr int kCtrlX = 24;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanCtrlPgDn = 118;
constexpr int kScanCtrlPgUp = 132;

constexpr char kScrollBar = '\xB2';  // dark shade
constexpr int kUpArrow = 24;
constexpr int kDownArrow = 25;
constexpr int kMaxWidth = 75;
constexpr std::string_view kNoItems = "...no items...";

enum class Outcome { kGoOn, kChosen, kCancelled };

struct Rect {
  int top, left, bottom, right;
};

// What one poll found: a button held (and then no key) or a key.
struct Event {
  MouseHeld held;
  Key key;
};

class Menu {
 public:
  Menu(int mouse, const std::vector<std::string>& items, int top, int left, int bottom,
       int frame_attr, int item_attr, int sel_attr)
      : mouse_(mouse != 0),
        items_(items),
        top_(top),
        left_(left),
        bottom_(bottom),
        rows_(bottom - top + 1),
        frame_attr_(frame_attr),
        item_attr_(item_attr),
        sel_attr_(sel_attr) {
    size_t longest = 0;
    for (size_t i = items.size(); i-- > 1;) {
      if (items[i].empty()) continue;
      if (count_ == 0) count_ = static_cast<int>(i);
      longest = std::max(longest, items[i].size());
    }
    width_ = count_ == 0 ? static_cast<int>(kNoItems.size())
                         : static_cast<int>(std::min<size_t>(longest + 2, kMaxWidth));
    right_ = left_ + width_ - 1;
    const VideoMode video = GetVideoMode();
    page_ = video.page;
    // Only a colour adapter older than EGA needs its writes kept to the display's retrace.
    fast_ = !IsColorAdapter() || HasEga() || HasVga();
  }

  int right() const { return right_; }
  int page() const { return page_; }
  int fast() const { return fast_ ? 1 : 0; }
  int choice() const { return sel_ + first_ - 1; }

  // The list, with the scroll bar when it does not fit; the frame is drawn once, by WINDMAN.
  void DrawList() const {
    if (mouse_) MouseHide();
    if (count_ < 1) {
      PrintClipped(kNoItems, top_, left_, sel_attr_, page_, fast());
    } else {
      if (count_ > rows_) DrawScrollBar();
      const std::string blanks(static_cast<size_t>(width_), ' ');
      for (int i = 1; i <= rows_; ++i) {
        const int n = i + first_ - 1;
        std::string line = blanks;
        if (n <= count_) {
          line = (" " + items_[static_cast<size_t>(n)].substr(0, static_cast<size_t>(width_) - 2) +
                  blanks)
                     .substr(0, static_cast<size_t>(width_));
        }
        PrintClipped(line, top_ + i - 1, left_, i == sel_ ? sel_attr_ : item_attr_, page_, fast());
      }
    }
    if (mouse_) MouseShow();
  }

  // One cycle of the loop: waits for a key or a held button and acts on it.
  Outcome Cycle() {
    // Holding the left button on a scroll arrow repeats once a clock tick.
    if (left_was_down_) WaitTicks(1);
    const Event event = NextEvent();
    left_was_down_ = event.held.left;
    Key key = event.key;
    if (mouse_) key = FromMouse(event.held, key);
    if (key.ch == 0 && key.scan == 0) return Outcome::kGoOn;
    if (key.ch == kCtrlQ) key = AfterCtrlQ();
    return Act(key);
  }

 private:
  void DrawScrollBar() const {
    const int col = right_ + 1;
    for (int row = top_; row <= bottom_; ++row) {
      PrintClipped(std::string_view(&kScrollBar, 1), row, col, frame_attr_, page_, fast());
    }
    // The bar shows no position, only whether there is more above and below.
    if (first_ > 1 && rows_ > 1) {
      PrintClipped(std::string(1, static_cast<char>(kUpArrow)), top_, col, frame_attr_, page_,
                   fast());
    }
    if (rows_ + first_ - 1 < count_ && rows_ > 0) {
      PrintClipped(std::string(1, static_cast<char>(kDownArrow)), bottom_, col, frame_attr_,
                   page_, fast());
    }
  }

  // Polls until a button is held or a key comes. The console's mouse poll waits a moment for
  // input when it finds none, so this loop does not keep a processor busy; without the mouse
  // the wait for a key blocks. When no key can come any more, the answer is Esc.
  Event NextEvent() const {
    if (mouse_ && MouseReportingOn()) {
      while (KeyboardPresent()) {
        const MouseHeld held = MouseButtons();
        if (held.left || held.right) return Event{held, Key{}};
        const Key key = ReadKeyNow();
        if (key.ch != 0 || key.scan != 0) return Event{MouseHeld{}, key};
      }
    }
    const KeyOrClick k = WaitKeyOrClick(false);
    return Event{MouseHeld{}, Key{k.ch, k.scan}};
  }

  // The key a held button stands for: the right button backs out; the left one on a line
  // chooses it, on a scroll arrow (read back from the screen) moves the list.
  Key FromMouse(const MouseHeld& held, Key key) {
    if (held.right) return Key{kKeyEsc, 0};
    if (!held.left) return key;
    if (count_ < 1) return Key{kKeyEsc, 0};
    const CellPos pos = MousePos();
    if (pos.row < top_ || pos.row > bottom_) return Key{};
    if (pos.col == right_ + 1) {
      const int shown = ScreenChar(pos.row, pos.col);
      if (shown == kUpArrow) return Key{kCtrlE, 0};
      if (shown == kDownArrow) return Key{kCtrlX, 0};
      return Key{};
    }
    if (pos.col >= left_ && pos.col <= right_ && pos.row - top_ + first_ <= count_) {
      sel_ = pos.row - top_ + 1;
      return Key{kKeyEnter, 0};
    }
    return Key{};
  }

  // Ctrl+Q Ctrl+C is Ctrl+PgDn and Ctrl+Q Ctrl+R is Ctrl+PgUp; anything else after the prefix
  // is dropped.
  Key AfterCtrlQ() const {
    const KeyOrClick next = WaitKeyOrClick(mouse_);
    if (next.ch == kCtrlC) return Key{0, kScanCtrlPgDn};
    if (next.ch == kCtrlR) return Key{0, kScanCtrlPgUp};
    return Key{};
  }

  // The last line of the window, or the last item when the list ends inside the window.
  int LastVisible() const { return std::min(rows_, count_ - first_ + 1); }

  Outcome Act(const Key& key) {
    const auto extended = [&](int scan) { return key.ch == 0 && key.scan == scan; };
    if (extended(kScanHome)) {
      if (sel_ > 1) Move(first_, 1);
    } else if (extended(kScanEnd)) {
      Move(first_, LastVisible());
    } else if (extended(kScanCtrlPgDn)) {
      first_ = std::max(1, count_ - rows_ + 1);
      Move(first_, LastVisible());
    } else if (extended(kScanCtrlPgUp)) {
      if (first_ > 1 || sel_ > 1) Move(1, 1);
    } else if (extended(kScanPgDn) || key.ch == kCtrlC) {
      int first = first_ + 2 * rows_ - 1 < count_ ? first_ + rows_ : std::max(1, count_ - rows_ + 1);
      if (first > count_) first = count_;
      Move(first, sel_ + first - 1 >= count_ ? count_ - first + 1 : sel_);
    } else if (extended(kScanUp) || key.ch == kCtrlE) {
      if (sel_ > 1) {
        Move(first_, sel_ - 1);
      } else if (first_ > 1) {
        Move(first_ - 1, sel_);
      }
    } else if (key.ch == kKeyEnter) {
      if (count_ < 1) return Outcome::kCancelled;
      if (sel_ + first_ - 1 <= count_) return Outcome::kChosen;
    } else if (extended(kScanDown) || key.ch == kCtrlX) {
      if (sel_ < rows_ && sel_ + first_ - 1 < count_) {
        Move(first_, sel_ + 1);
      } else if (rows_ + first_ - 1 < count_) {
        Move(first_ + 1, sel_);
      }
    } else if (extended(kScanPgUp) || key.ch == kCtrlR) {
      if (first_ > rows_) {
        Move(first_ - rows_, sel_);
      } else if (first_ > 1) {
        Move(1, sel_);
      }
    } else if (key.ch == kKeyEsc) {
      return Outcome::kCancelled;
    }
    return Outcome::kGoOn;
  }

  void Move(int first, int sel) {
    first_ = first;
    sel_ = sel;
    DrawList();
  }

  const bool mouse_;
  const std::vector<std::string>& items_;
  const int top_, left_, bottom_, rows_;
  const int frame_attr_, item_attr_, sel_attr_;
  int count_ = 0;
  int width_ = 0;
  int right_ = 0;
  int page_ = 0;
  bool fast_ = true;
  int first_ = 1;  // the item on the top row
  int sel_ = 1;    // the highlighted row, 1 .. rows
  bool left_was_down_ = false;
};

// The rectangle that covers the frame and the shadow on its side.
Rect SavedRect(int top, int left, int bottom, int right, int shadow) {
  if (shadow <= -3) return Rect{top - 1, left - 1, bottom + 2, right + 3};
  if (shadow != 0) return Rect{top - 1, left - 3, bottom + 2, right + 1};
  return Rect{top - 1, left - 1, bottom + 1, right + 1};
}

}  // namespace

int BOXMENU(int mouse, const std::vector<std::string>& items, int top, int left, int bottom,
            int style, int frame_attr, int item_attr, int sel_attr, int title_fore,
            std::string_view title, int explode, int shadow) {
  const bool cursor_shown = GetCursorState().visible != 0;
  if (cursor_shown) ShowCursor(false);
  bottom = std::max(bottom, top);
  Menu menu(mouse, items, top, left, bottom, frame_attr, item_attr, sel_attr);

  const Rect saved = SavedRect(top, left, bottom, menu.right(), shadow);
  std::vector<std::uint16_t> under(static_cast<size_t>(
      std::max(0, RectCells(saved.top, saved.left, saved.bottom, saved.right))));
  if (mouse != 0) MouseHide();
  SaveRect(under, saved.top, saved.left, saved.bottom, saved.right, menu.page(), menu.fast() != 0);
  int fore = 0;
  int back = 0;
  SplitAttr(frame_attr, &fore, &back);
  WINDMAN(top, left, bottom, menu.right(), style, fore, back, explode, shadow, title_fore, title,
          menu.page(), menu.fast());
  if (mouse != 0) MouseShow();
  menu.DrawList();

  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn) outcome = menu.Cycle();

  const int choice = outcome == Outcome::kChosen ? menu.choice() : 0;
  if (mouse != 0) MouseHide();
  RestoreRect(under, saved.top, saved.left, saved.bottom, saved.right, menu.page(),
              menu.fast() != 0);
  if (mouse != 0) MouseShow();
  if (cursor_shown) ShowCursor(true);
  return choice;
}

}  // namespace lexi

// Keys as a user of a pager expects them: besides the arrows and the page keys, Space and f page
// down, b pages up, j and Enter go down a row, k up, < and > (and G) go to the ends.
#include "browsit/key_loop.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/console/console.h"

namespace lexi {
namespace {

// These are compared with input.scan only when input.ch is 0 and no prompt is open.
constexpr int kScanUp = 72, kScanDown = 80, kScanPgUp = 73, kScanPgDn = 81;
constexpr int kScanHome = 71, kScanEnd = 79, kScanCtrlHome = 119, kScanCtrlEnd = 117;
constexpr int kScanLeft = 75, kScanRight = 77, kScanF3 = 61, kScanShiftF3 = 86;
constexpr int kWheelRows = 3;       // rows per notch of the wheel
constexpr long kSidewaysStep = 40;  // columns per Left or Right: half a screen
// Eighteen nines still fit std::int64_t, whose maximum is about 9.22e18, but nineteen digits could
// pass it and overflow the sum in GoToTypedLine.
constexpr std::size_t kLongestLineNumber = 18;
constexpr std::size_t kLongestFindText = 60;

enum class Mode { kBrowse, kLinePrompt, kFindPrompt };

}  // namespace

// Holds its own copy of the frame but only borrows the view. A message set by one key stays
// through wheel turns and ignored clicks until the next browsing key, or a click on the line
// figure, clears it.
class KeyLoop::State {
 public:
  State(BrowseView* view, const ScreenFrame& frame) : view_(view), frame_(frame) {}

  void Draw() {
    // Points into this object's own found_, so it is set again at each draw. A text that was not
    // found still leaves a finder here.
    frame_.found = found_ ? &*found_ : nullptr;
    if (mode_ != Mode::kBrowse) {
      frame_.bottom = ScreenFrame::Bottom::kPrompt;
      frame_.bottom_text = (mode_ == Mode::kLinePrompt ? "Go to line: " : "Find: ") + typed_;
    } else if (!message_.empty()) {
      frame_.bottom = ScreenFrame::Bottom::kMessage;
      frame_.bottom_text = message_;
    } else {
      frame_.bottom = ScreenFrame::Bottom::kKeys;
    }
    drawn_ = DrawScreen(*view_, frame_);
    // The column comes from the drawing just made, so the cursor can only be placed after
    // DrawScreen.
    if (mode_ != Mode::kBrowse) Locate(kScreenRows, drawn_.cursor_col);
    ShowCursor(mode_ != Mode::kBrowse);
  }

  // False when the user quit.
  bool Handle(const KeyOrClick& input) {
    // Tested before the mode, so the text scrolls even under an open prompt and what was typed
    // stays. A wheel value of -2 scrolls up 6 rows.
    if (input.wheel != 0) {
      if (input.wheel < 0) view_->ScrollUp(-input.wheel * kWheelRows);
      if (input.wheel > 0) view_->ScrollDown(input.wheel * kWheelRows);
      return true;
    }
    if (input.left > 0) {
      const CellPos at = MousePos();
      // The columns are those of the last drawing, which is the screen the user clicked on. A
      // click here also works during a prompt: it replaces a half-typed find with an empty line
      // prompt.
      if (at.row == 1 && at.col >= drawn_.line_figure_first && at.col <= drawn_.line_figure_last) {
        message_.clear();
        StartPrompt(Mode::kLinePrompt);
      }
      return true;
    }
    if (input.ch == 0 && input.scan == 0) return true;  // a right click
    // Only the character goes on, so q is text here and does not quit. An arrow key arrives as 0,
    // which neither prompt accepts.
    if (mode_ != Mode::kBrowse) {
      PromptKey(input.ch);
      return true;
    }
    // Cleared before the key acts, because the action may set a new message.
    message_.clear();
    return input.ch == 0 ? ExtendedKey(input.scan) : CharacterKey(input.ch);
  }

 private:
  bool ExtendedKey(int scan) {
    switch (scan) {
      case kScanUp:
        view_->ScrollUp(1);
        break;
      case kScanDown:
        view_->ScrollDown(1);
        break;
      case kScanPgUp:
        view_->PageUp();
        break;
      case kScanPgDn:
        view_->PageDown();
        break;
      case kScanHome:
      case kScanCtrlHome:
        view_->Home();
        break;
      case kScanEnd:
      case kScanCtrlEnd:
        view_->End();
        break;
      case kScanLeft:
        view_->Sideways(-kSidewaysStep);
        break;
      case kScanRight:
        view_->Sideways(kSidewaysStep);
        break;
      case kScanF3:
        NextMark();
        break;
      case kScanShiftF3:
        PrevMark();
        break;
      default:
        break;
    }
    return true;
  }

  bool CharacterKey(int ch) {
    switch (ch) {
      case kKeyEsc:
      case 'q':
      case 'Q':
        return false;
      case ' ':
      case 'f':
        view_->PageDown();
        break;
      case 'b':
        view_->PageUp();
        break;
      case kKeyEnter:
      case 'j':
        view_->ScrollDown(1);
        break;
      case 'k':
        view_->ScrollUp(1);
        break;
      case '<':
        view_->Home();
        break;
      case '>':
      case 'G':
        view_->End();
        break;
      case 'g':
        StartPrompt(Mode::kLinePrompt);
        break;
      case '/':
        StartPrompt(Mode::kFindPrompt);
        break;
      case 'n':
        NextMark();
        break;
      case 'N':
        PrevMark();
        break;
      default:
        break;
    }
    return true;
  }

  void NextMark() {
    if (view_->marks().empty()) {
      message_ = "No words to mark: they are given after /H";
    } else if (!view_->NextMark()) {
      message_ = "No marked word below this line";
    }
  }

  void PrevMark() {
    if (view_->marks().empty()) {
      message_ = "No words to mark: they are given after /H";
    } else if (!view_->PrevMark()) {
      message_ = "No marked word above this line";
    }
  }

  // The typed text is emptied on opening, not on closing, because Enter closes the prompt before
  // the answer is read.
  void StartPrompt(Mode mode) {
    mode_ = mode;
    typed_.clear();
  }

  void PromptKey(int ch) {
    // Backspace with nothing left to delete closes the prompt just as Esc does.
    if (ch == kKeyEsc || (ch == kKeyBackspace && typed_.empty())) {
      mode_ = Mode::kBrowse;
    } else if (ch == kKeyBackspace) {
      typed_.pop_back();
    } else if (ch == kKeyEnter) {
      // Kept because mode_ is reset before the choice between line and text is made.
      const Mode mode = mode_;
      mode_ = Mode::kBrowse;
      if (mode == Mode::kLinePrompt) {
        GoToTypedLine();
      } else {
        FindTypedText();
      }
    } else if (mode_ == Mode::kLinePrompt) {
      if (ch >= '0' && ch <= '9' && typed_.size() < kLongestLineNumber) {
        typed_.push_back(static_cast<char>(ch));
      }
    } else if (ch >= ' ' && ch != 127 && typed_.size() < kLongestFindText) {
      typed_.push_back(static_cast<char>(ch));
    }
  }

  void GoToTypedLine() {
    if (typed_.empty()) return;
    std::int64_t n = 0;
    // For "120" n becomes 1, 12, then 120.
    for (char c : typed_) n = n * 10 + (c - '0');  // at most 18 digits: no overflow
    view_->GoToLine(n);
  }

  void FindTypedText() {
    // An empty answer looks for the last text again.
    if (!typed_.empty()) last_find_ = typed_;
    // Still empty when no text has been looked for yet.
    if (last_find_.empty()) return;
    found_.emplace(last_find_);
    // The search starts after the top line and puts its hit at the top, so an empty answer
    // repeated steps from one matching line to the next.
    switch (view_->Find(*found_)) {
      case BrowseView::Found::kBelow:
        break;
      case BrowseView::Found::kWrapped:
        message_ = "Search wrapped round to the start";
        break;
      case BrowseView::Found::kNotFound:
        message_ = "Not found: " + last_find_;
        break;
    }
  }

  BrowseView* view_;
  ScreenFrame frame_;
  DrawnScreen drawn_;
  Mode mode_ = Mode::kBrowse;
  std::string typed_;
  std::string message_;
  std::string last_find_;
  std::optional<TextFinder> found_;
};

namespace {

// Each cell has the character in its low byte and the attribute in its high byte: a space with
// attribute 0x07 is 0x0720. Rows and columns count from 1.
void FillRow(int row, int attr) {
  std::array<std::uint16_t, kScreenCols> blank;
  blank.fill(static_cast<std::uint16_t>(' ' | (attr << 8)));
  RestoreRect(blank, row, 1, row, kScreenCols);
}

void ClearKeyRow() {
  FillRow(kScreenRows, kTextAttr);
  Locate(kScreenRows, 1);
  // Browsing hides the cursor, so it has to be turned on again before leaving.
  ShowCursor(true);
}

}  // namespace

KeyLoop::KeyLoop(BrowseView* view, const ScreenFrame& frame)
    : state_(std::make_unique<State>(view, frame)), mouse_(MouseReset() != 0) {}

// Defined here, where State is complete; unique_ptr could not delete it from the header.
KeyLoop::~KeyLoop() = default;

void KeyLoop::Draw() { state_->Draw(); }

bool KeyLoop::Step() {
  // Quitting returns before the draw, so the last text stays on the screen and Finish clears only
  // the key row.
  if (!state_->Handle(WaitKeyOrClick(mouse_, true))) return false;
  state_->Draw();
  return true;
}

void KeyLoop::Finish() { ClearKeyRow(); }

void RunKeyLoop(BrowseView* view, const ScreenFrame& frame) {
  KeyLoop loop(view, frame);
  // Must come before the first Step, which waits for input before it draws and tests clicks
  // against the last drawing.
  loop.Draw();
  while (loop.Step()) {
  }
  loop.Finish();
}

void ShowMessageAndWait(std::string_view message) {
  const bool mouse = MouseReset() != 0;
  ShowCursor(false);
  FillRow(1, kTitleAttr);
  PrintAt("browsit", 1, 2, kTitleAttr);
  // Leaves out the first and last rows, which are filled with their own attributes.
  for (int row = 2; row < kScreenRows; ++row) FillRow(row, kTextAttr);
  PrintAt(message, 3, 2, kTextAttr);
  FillRow(kScreenRows, kKeyRowAttr);
  PrintAt("Press any key", kScreenRows, 2, kKeyRowAttr);
  WaitKeyOrClick(mouse);
  ClearKeyRow();
}

}  // namespace lexi

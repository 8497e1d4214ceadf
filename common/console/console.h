// The program-wide console: an 80 x 25 screen model of character cells, the ordinary
// cursor-based printing that both programs use, the direct cell services of the PC text screen,
// the keyboard and the mouse. On a terminal every change of the model is drawn with VT
// sequences (see terminal.h); headless, the model alone is kept, with keys and mouse events fed
// from a script, so that every module above it is tested by reading cells.
//
// Text is bytes of code page 437. Rows are 1-25 from the top, columns 1-80 from the left.
// An attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and blink in
// bit 7. Colour numbers are the PC text palette (0 black, 1 blue, ... 7 light grey, ... 15 white;
// a foreground of 16-31 is the same colour blinking).
//
// None of these operations reports an error. Positions off the screen are not an error either:
// the cells that would lie outside the 80 x 25 screen are left out, so no call writes outside the
// model.
//
// Threads: the console is one program-wide object, not locked: every operation belongs to the main
// thread. The terminal restore that signals run is separate and async-signal-safe (terminal.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexi {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// ---------------------------------------------------------------------------------------------
// Start-up.

// Detects whether stdin/stdout are terminals, puts a terminal on stdin into raw mode, registers
// the terminal restore with the program-end and signal cleanups, and draws the screen model on
// the terminal from then on. Safe to call more than once; every other operation calls it first,
// so a program that never calls it still works.
void InitConsole();

// Before another program runs in the terminal: draws what is pending, switches mouse reporting
// off and gives the terminal back its normal mode. ResumeConsole puts the console's mode back
// and draws the whole screen again from the model.
void SuspendConsole();
void ResumeConsole();

// ---------------------------------------------------------------------------------------------
// Ordinary printing: the cursor, the current colour, scrolling at the bottom.
// With stdout not a terminal, the text goes to stdout as UTF-8 lines as well (LF line ends);
// cursor moves and cell writes then change only the model.

// Prints `text` at the cursor in the current colour, without a line end. Text running past
// column 80 continues on the next row; past row 25 the screen scrolls up one row.
void Print(std::string_view text);
// Prints `text`, then a line end: the cursor goes to column 1 of the next row, and a line end
// on row 25 scrolls the screen up one row (the new bottom row blank in the current colour).
void PrintLine(std::string_view text = {});
// As PrintLine, and what an earlier, longer text left on the row where `text` ends is blanked
// (in the current colour) before the line end, so that a short text printed over a long one
// leaves nothing of it. A redirected stdout gets the same bytes as from PrintLine.
void PrintLineToEnd(std::string_view text);
// Puts the cursor at (row, col); values are clamped to the screen.
void Locate(int row, int col);
int CursorRow();
int CursorCol();
// Sets the current colour of ordinary printing: `fore` 0-31 (16 and up blinking), `back` 0-7.
void SetColor(int fore, int back);
// The current colour, as last set (7 on 0 at start).
int CurrentFore();
int CurrentBack();
// Fills the screen with blanks in the current colour and puts the cursor at (1, 1). On a
// terminal the whole terminal is erased as well, also the rows and columns beyond 80 x 25.
void ClearScreen();
// Shows or hides the text cursor.
void ShowCursor(bool visible);
// The character code (0-255) and the attribute (0-255) of a cell.
int ScreenChar(int row, int col);
int ScreenAttr(int row, int col);
// Waits `n` whole seconds; a key ends the wait early (the key stays waiting). n <= 0 returns,
// and so does the headless console.
void PauseSeconds(int n);
// Reads one answer field at the cursor: typed text is echoed in the current colour (Backspace
// edits), Enter ends it, and the cursor moves to the next line. A comma in the typed line makes
// the console print "Redo from start" on a line of its own and read the field again. Esc
// empties the field being typed. Without a terminal on stdin (or headless without keys), reads
// one line of stdin (or of the fed keys); end of input is an empty answer. The answer is CP437.
std::string LineInput();

// ---------------------------------------------------------------------------------------------
// Colour attributes.

// (fore AND 15) OR ((back AND 15) * 16) OR (128 when fore AND 16): a background of 8-15 thus
// also sets bit 7. The function and the out-argument form compute the same.
int MakeAttr(int fore, int back);
void MakeAttr(int fore, int back, int* attr);
// fore = (attr AND 15) + 16 when bit 7 is set; back = (attr div 16) AND 7.
void SplitAttr(int attr, int* fore, int* back);

// ---------------------------------------------------------------------------------------------
// Direct cell services. They never move the cursor and never change the current colour.
// `page` (display page) and `fast` (retrace-synchronised writes) have no counterpart on a
// terminal and are accepted and ignored.

// Writes the characters of `text` into consecutive cells from (row, col), each with `attr`;
// a text running past column 80 continues on the next row. Empty text writes nothing.
void PrintAt(std::string_view text, int row, int col, int attr, int page = 0, bool fast = true);
// As PrintAt, but only the characters: the cells keep their attributes.
void PrintCharsAt(std::string_view text, int row, int col, int page = 0, bool fast = true);
// Sets the attribute of every cell of rows row1..row2 x columns col1..col2; characters stay.
void FillAttr(int row1, int col1, int row2, int col2, int attr, int page = 0, bool fast = true);
// Number of cells of the rectangle: (row2 - row1 + 1) * (col2 - col1 + 1).
int RectCells(int row1, int col1, int row2, int col2);
// Copies the rectangle's cells row by row into `buffer` (character in the low byte, attribute
// in the high byte). REQUIRES: buffer.size() >= RectCells(...); cells past its end are left out.
void SaveRect(std::span<std::uint16_t> buffer, int row1, int col1, int row2, int col2,
              int page = 0, bool fast = true);
// Copies `buffer` back into the same rectangle (the inverse of SaveRect).
void RestoreRect(std::span<const std::uint16_t> buffer, int row1, int col1, int row2, int col2,
                 int page = 0, bool fast = true);
// Writes blanks from the cursor's column to column 80 of the cursor's row, with the attribute
// of the cell under the cursor. The cursor does not move.
void ClearToEol();

struct CursorState {
  int visible = 1;  // 1 shown, 0 hidden
  int start_line = 6;
  int end_line = 7;
  int max_line = 7;
};
CursorState GetCursorState();

struct VideoMode {
  int mode = 3;  // 80 x 25 colour text
  int columns = kScreenCols;
  int page = 0;
};
VideoMode GetVideoMode();
// A colour terminal (and the headless console) counts as a VGA colour display.
bool IsColorAdapter();
bool HasEga();
bool HasVga();

// Busy-free waits: RetraceDelay waits (n + 1) * 1.6 ms (n = 0 returns at once); WaitTicks waits
// n ticks of 1/18.2 s. Headless, both return at once.
void RetraceDelay(int n);
void WaitTicks(int n);

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse.

// A PC key: `ch` is the character code; extended keys have ch 0 and a scan code
// (72 Up, 80 Down, 73 PgUp, 81 PgDn, 71 Home, 79 End, 132 Ctrl+PgUp, 118 Ctrl+PgDn,
// 75 Left, 77 Right, 82 Ins, 83 Del, 59-68 F1-F10). No key is 0, 0.
struct Key {
  int ch = 0;
  int scan = 0;
};
// Character codes of the keys the programs look for by name.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyLineFeed = 10;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
// Removes and returns the key waiting, or 0, 0 at once when none is.
Key ReadKeyNow();
// True when keys can come at all: a terminal on stdin whose input has not ended, or the
// headless console. A loop that polls ReadKeyNow until a key comes needs this to be true.
bool KeyboardPresent();
// Discards every key already waiting (and counted mouse presses stay as they are).
void DiscardKeys();

// 0 when there is no mouse (stdin not a terminal, TERM "dumb" or unset, headless without
// SetHeadlessMouse); otherwise resets the press counts and returns 2.
int MouseReset();
// The program-wide mouse-button count: the value of MouseReset as the main flow stored it;
// 0 means no mouse. PauseForKey reads it.
int& MouseButtonCount();
// Pointer show/hide count, kept paired by callers around screen writes.
void MouseShow();
void MouseHide();

struct MouseCounts {
  int left = 0;
  int right = 0;
};
// Presses of each button since the previous call; asking clears the counts.
MouseCounts MousePresses();
struct MouseHeld {
  bool left = false;
  bool right = false;
};
// Whether each button is held down now.
MouseHeld MouseButtons();
struct CellPos {
  int row = 1;
  int col = 1;
};
// The pointer's cell (the last reported position).
CellPos MousePos();

// Waits until a key is typed (its codes; left and right 0) or, when `mouse` is true, until a
// button press has been counted (ch and scan 0; left and right the counts as MousePresses
// gives them, which clears them). With `wheel` true as well, a turn of the mouse wheel also
// ends the wait: `wheel` holds the notches turned since the wheel was last taken (negative
// up, positive down; everything else 0), and the count is cleared. Without it, turns of the
// wheel are kept for a later wait that takes them. When no key can ever come
// (KeyboardPresent() false) the wait ends at once as though Esc (kKeyEsc) had been typed, so
// that nothing waits for ever.
struct KeyOrClick {
  int ch = 0;
  int scan = 0;
  int left = 0;
  int right = 0;
  int wheel = 0;
};
KeyOrClick WaitKeyOrClick(bool mouse, bool wheel = false);

// Mouse reports from the terminal are switched on while the program asks the mouse (any of
// the mouse calls above after MouseReset returned 2, or a pause waiting for a key or click),
// and off again by ordinary printing, line input, and every way out. This sets it explicitly.
void SetMouseReporting(bool on);

// False when stdout is a terminal, true when it is a file, a pipe or the null device.
bool StdoutRedirected();

// ---------------------------------------------------------------------------------------------
// Headless console, for tests. No terminal is touched and nothing is written to stdout.

// Resets the console to headless: blank screen in 7 on 0, cursor (1, 1) shown, colour 7 on 0,
// no keys, no mouse events, empty printed text, mouse-button count 0.
// `stdout_redirected` is what StdoutRedirected reports.
void UseHeadlessConsole(bool stdout_redirected = false);
// Whether MouseReset finds a mouse when headless (default: no mouse).
void SetHeadlessMouse(bool present);
// Appends terminal input bytes (UTF-8 text, escape sequences, SGR mouse reports) to the keys
// waiting; they are decoded as a terminal's input is. An Esc at the end of the fed bytes is a
// lone Esc. A blocking wait for a key (WaitKeyOrClick, PauseForKey) with nothing fed ends the
// test program with a message on stderr instead of waiting for ever; LineInput with nothing fed
// reads an empty answer.
void FeedKeys(std::string_view terminal_bytes);
// Appends one PC key.
void FeedKey(int ch, int scan = 0);
// Appends one mouse event: button 0 left, 1 right; `down` true for a press, false for a
// release; the pointer moves to (row, col).
void FeedMouse(int button, bool down, int row, int col);
// The same, but typed later: these events wait in a second script and come one at a time,
// each when the program looks for input and finds none waiting. DiscardKeys does not see them,
// so they answer PauseForKey (which discards keys typed ahead) one pause after another.
void FeedKeysWhenAsked(std::string_view terminal_bytes);
void FeedKeyWhenAsked(int ch, int scan = 0);
void FeedMouseWhenAsked(int button, bool down, int row, int col);
// Forgets the ordinary printing captured so far.
void ClearPrintedText();
// What ordinary printing produced since UseHeadlessConsole, as CP437 text with "\n" for each
// line end (as a redirected stdout would hold it, before UTF-8).
const std::string& PrintedText();
// PrintedText cut into lines; a last line without a line end is included when not empty.
std::vector<std::string> PrintedLines();
// The 80 characters of a screen row, trailing blanks removed.
std::string ScreenText(int row);
// Draws the headless screen as a terminal would get it: each drawing of changes is one call of
// `sink` with the bytes a terminal would be sent (an empty function stops it). The first call
// after this draws the whole screen.
void SetHeadlessTerminalSink(std::function<void(std::string_view)> sink);
// Whether mouse reporting would be on in a terminal now.
bool MouseReportingOn();

}  // namespace lexi

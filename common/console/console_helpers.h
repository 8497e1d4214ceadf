// The console helpers both programs carry: GETCOLOR reads back the current text colours,
// PauseForKey shows the highlighted "press any key" prompt and waits, and CheckOutputFile settles
// what happens to an output file that already exists and opens it. Built on the console
// (console.h) and the file services. PauseForKey and CheckOutputFile print their prompts and
// messages but never end the program: they say when the user asked to stop, and the caller ends.
// Like the console, they are used from the main thread only.
#pragma once

#include <cstdio>
#include <string_view>

#include "common/base/status.h"

namespace lexi {

// The first line of both programs: clears the screen and prints the time of day, ": ", the
// program's name and, from column 60, "Last revised 09/08/95" (reached by printing blanks rather
// than by moving the cursor, so a redirected output keeps the two parts apart as well).
void PrintBanner(std::string_view program);

// The console's current foreground (0-31, 16 added for blinking) and background (0-7).
// Found by printing the top-left cell's own character there in the current colour and reading
// its attribute back; the cell, the cursor and the current colour are left as they were.
void GETCOLOR(int* fore, int* back);

// What the user answered a pause with.
enum class PauseOutcome {
  kContinue,  // any key but Esc, a mouse press, or no pause at all (stdout redirected)
  kEscape,    // Esc: "Escape pressed.  Aborting..." is printed; the caller ends with exit code 0
};

// Discards waiting keys; with stdout redirected returns kContinue at once (no prompt, no wait).
// Otherwise prints `prompt` (followed by " -- press any key, Esc to abort" unless the prompt
// begins with character 0) in white on the current background (black for a light grey one),
// waits for a key or, when MouseButtonCount() is nonzero, a mouse press (which counts as "X"),
// and erases the prompt line. On Esc prints "Escape pressed.  Aborting..." and returns kEscape
// (the screen is not cleared then). Otherwise, when `clear_after` is true, clears the screen.
[[nodiscard]] PauseOutcome PauseForKey(std::string_view prompt, bool clear_after);

// What the caller does after CheckOutputFile.
struct [[nodiscard]] OutputFileOutcome {
  enum Step {
    kReady,   // go on: `*file` is open when a file number was given
    kStop,    // the user quit, or mode "N" met an existing file: end with exit code 0
    kFailed,  // `error` names the file that could not be opened or deleted
  };
  Step step = kReady;
  Status error;
};

// Settles an output file: `name` is a DOS path; `overwrite_mode` is "" (ask), "O" (overwrite),
// "N" (never overwrite) or "A" (append), only its first letter counting. When the file exists
// and the mode is "", asks "Overwrite, Append to, or Quit (O,A,Q)? " (or, without
// `allow_append`, "Overwrite or Quit (O,Q)? ") until a valid letter comes; Esc counts as Q.
// kStop on Q or N for an existing file, and after "Output file already exists.  Specify
// /OVERWRITE next time" in mode "N"; the file is left as it was.
// When `file_num` is not 0 and the answer says so, opens the file (emptied for writing, or for
// appending) and stores the stream in `*file`, which the caller then owns and closes; otherwise
// `*file` is nullptr. With `file_num` 0 and answer O, an existing file is deleted.
OutputFileOutcome CheckOutputFile(std::string_view name, int file_num, bool allow_append,
                                  std::string_view overwrite_mode, std::FILE** file);

}  // namespace lexi

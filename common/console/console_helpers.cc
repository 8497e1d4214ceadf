// GETCOLOR, PauseForKey and CheckOutputFile.
#include "common/console/console_helpers.h"

#include <cstdio>
#include <string>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/text/ascii.h"

namespace lexi {
namespace {

// Opens the output file for writing (emptied) or appending.
OutputFileOutcome OpenOutput(std::string_view name, bool append, std::FILE** file) {
  // A name with no host path takes the same way out as a failed fopen, so both give kFailed with
  // one message. `*file` is written only on success and keeps the caller's nullptr otherwise.
  const std::optional<std::string> host = HostPath(name);
  std::FILE* f = host ? std::fopen(host->c_str(), append ? "ab" : "wb") : nullptr;
  if (f == nullptr) {
    return {OutputFileOutcome::kFailed,
            Status::Error("Cannot open output file " + std::string(name))};
  }
  *file = f;
  return {};
}

// Asks about an existing file until a valid letter comes; returns it.
char AskAboutExisting(std::string_view name, bool allow_append) {
  const std::string_view valid = allow_append ? "QNOA" : "QNO";
  for (;;) {
    PrintLine("Output file " + std::string(name) + " already exists.");
    // The row the question began on, wherever scrolling put it.
    const int r = CursorRow() - 1;
    Print(allow_append ? "Overwrite, Append to, or Quit (O,A,Q)? " : "Overwrite or Quit (O,Q)? ");
    // Mouse presses are not accepted here, so only a key ends the wait.
    const KeyOrClick key = WaitKeyOrClick(false);
    const char answer = key.ch == kKeyEsc ? 'Q' : UpperAscii(static_cast<char>(key.ch));
    // O or A wipes both the message row and the question row and puts the cursor back on the
    // first. An A that is not allowed is wiped too, so the loop asks again in the same place.
    if (answer == 'O' || answer == 'A') {
      Locate(r, 1);
      ClearToEol();
      Locate(r + 1, 1);
      ClearToEol();
      Locate(r, 1);
    } else {
      PrintLine(std::string(1, answer));
    }
    if (answer != '\0' && valid.find(answer) != std::string_view::npos) return answer;
  }
}

}  // namespace

void GETCOLOR(int* fore, int* back) {
  // The console knows the colour it was last given; reading it back through the top-left cell
  // would give the same colours, normalised by MakeAttr and SplitAttr as here.
  SplitAttr(MakeAttr(CurrentFore(), CurrentBack()), fore, back);
  // Makes the normalised pair the current colour as well, so what the caller got and what is
  // printed next agree.
  SetColor(*fore, *back);
}

void PrintBanner(std::string_view program) {
  ClearScreen();
  Print(TimeOfDay() + ": " + std::string(program));
  // With the cursor at column 25 this gives 35 blanks, ending at column 60; a name that already
  // reaches column 60 gets none.
  const int blanks = 60 - CursorCol();
  if (blanks > 0) Print(std::string(static_cast<std::size_t>(blanks), ' '));
  PrintLine("Last revised 09/08/95");
}

PauseOutcome PauseForKey(std::string_view prompt, bool clear_after) {
  // Keys typed ahead must go first, or one of them would answer the pause before the prompt was
  // read.
  DiscardKeys();
  if (StdoutRedirected()) return PauseOutcome::kContinue;
  int fore = 0;
  int back = 0;
  GETCOLOR(&fore, &back);
  SetColor(15, back == 7 ? 0 : back);
  if (prompt.empty() || prompt[0] != '\0') {
    Print(std::string(prompt) + " -- press any key, Esc to abort");
  } else {
    Print(prompt);
  }
  // Restored before the wait, so both ways out leave the caller's colours set.
  SetColor(fore, back);
  const KeyOrClick key = WaitKeyOrClick(MouseButtonCount() != 0);
  // A mouse press counts as the key "X".
  const int ch = (key.ch == 0 && key.scan == 0) ? 'X' : key.ch;
  Locate(CursorRow(), 1);
  ClearToEol();
  if (ch == kKeyEsc) {
    PrintLine("Escape pressed.  Aborting...");
    return PauseOutcome::kEscape;
  }
  if (clear_after) ClearScreen();
  return PauseOutcome::kContinue;
}

OutputFileOutcome CheckOutputFile(std::string_view name, int file_num, bool allow_append,
                                  std::string_view overwrite_mode, std::FILE** file) {
  *file = nullptr;
  const bool exists = FileExists(name);
  // '\0' stands for "no mode given" from here on and is what leads to the question.
  const char mode = overwrite_mode.empty() ? '\0' : UpperAscii(overwrite_mode[0]);
  char answer = mode;
  if (exists) {
    if (mode == 'N') {
      PrintLine("Output file already exists.  Specify /OVERWRITE next time");
      return {OutputFileOutcome::kStop, Status::Ok()};
    }
    if (mode == '\0') answer = AskAboutExisting(name, allow_append);
  } else if (mode == '\0') {
    // A new file has nothing to ask about and is handled as an overwrite.
    answer = 'O';
  }
  switch (answer) {
    case 'Q':
    case 'N':
      // Q and N protect only an existing file; a new one is created as usual.
      if (exists) return {OutputFileOutcome::kStop, Status::Ok()};
      return file_num != 0 ? OpenOutput(name, false, file) : OutputFileOutcome{};
    case 'O':
    case 'Y':
      if (file_num != 0) return OpenOutput(name, false, file);
      // Reached only with `file_num` 0: otherwise opening with "wb" has already emptied the file.
      if (exists && RemoveFile(name) != kDosOk) {
        return {OutputFileOutcome::kFailed,
                Status::Error("Cannot delete output file " + std::string(name))};
      }
      return {};
    case 'A':
      return file_num != 0 ? OpenOutput(name, true, file) : OutputFileOutcome{};
    default:
      return {};
  }
}

}  // namespace lexi

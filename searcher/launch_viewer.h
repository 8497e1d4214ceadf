// LaunchViewer: starts the viewer on one file of the result menu and waits until it ends.
//
// The command is built from the prepared template of the file's kind (indexed whole, or a split
// item) without a shell anywhere: the template is cut into words at its blanks first, and only
// then are its markers filled, each inside its own word. So the file's path (the host path,
// blanks, quotes and all) stays one argument, and no file name or search word can add an
// argument or change the program; the search words' marker gives one argument per word. The
// viewer runs through RunProgram with the terminal in its normal mode, and the screen is drawn
// again afterwards. A file or viewer that cannot be found gets a message the user can read
// before the menu comes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/status.h"
#include "common/fs/child_program.h"
#include "searcher/requests.h"
#include "searcher/results.h"

namespace lexi {

// What the markers of a template stand for.
struct ViewerFill {
  std::string path;                // code 1 (%F)
  int32_t first_line = 0;          // code 2 (%L1)
  int32_t last_line = 0;           // code 3 (%L2)
  std::vector<std::string> words;  // code 4 (%H), one argument each
};

struct ViewerCommand {
  // The command line as /DEBUG shows it: the viewer and the template's filled words, joined by
  // blanks. The search words' text is a blank before each word, so the default templates show
  // two blanks before the first one.
  std::string line;
  // The viewer name, then the arguments it gets. Within a word the search words' marker splits
  // the word: text before it stays a word of its own (when not empty), each search word is one
  // argument, text after it joins the last one.
  std::vector<std::string> args;
};

// The command for `viewer` from `marked_template` (a prepared template: codes 1 to 4 stand for
// the markers; any other text is literal). Blank runs separate words; no word is empty.
ViewerCommand BuildViewerCommand(std::string_view viewer, std::string_view marked_template,
                                 const ViewerFill& fill);

// The search words the viewer gets: the request's strings in order, a trailing "*" dropped;
// none for a file-name request.
std::vector<std::string> ViewerWords(const SearchRequest& request);

// The names the viewer program is looked for under, in order and without repeats: as given,
// in lower case, then without a ".EXE", ".COM" or ".BAT" extension in both cases.
std::vector<std::string> ViewerNameForms(std::string_view viewer);

// Runs the viewer `args[0]` with the arguments `args[1..]` and waits for it. A name holding a
// drive, "\" or "/" is a DOS path (each of its forms resolved in turn); a bare name is looked
// for, form by form, first in this program's own directory and then on the host PATH. The
// program sees the file it was started from as its own name.
ProgramOutcome RunViewer(const std::vector<std::string>& args);

// The message for a viewer that did not run (kNotFound or kFailed); empty for one that ran.
std::string ViewerFailureMessage(std::string_view viewer, const ProgramOutcome& outcome);

// Opens the file of menu line `k` (1-based, a line of the last search) in the viewer: its stored
// path, else its bare name in the current directory of the current drive ("Could not find "
// otherwise); with /DEBUG prints "DEBUG: " and the command line instead of running it.
// `mouse` is the menu's button count (a click also dismisses a message). Store failures come
// back as the Status.
Status LaunchViewer(const ResultContext& ctx, const SearchRequest& request, int k, int mouse);

}  // namespace lexi

// LaunchViewer: the command from the template, the viewer's lookup and run, and the messages.
#include "searcher/launch_viewer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/fs/process.h"
#include "common/text/ascii.h"
#include "common/text/cp437.h"
#include "common/text/strings.h"
#include "indexdb/schema.h"
#include "searcher/settings.h"

namespace lexi {
namespace {

// Each marker is a single control character, so FillWord can decide character by character. Text
// it fills in is not scanned again: a path that happens to hold one of these codes passes through
// unchanged.
constexpr char kMarkPath = '\x01';
constexpr char kMarkFirstLine = '\x02';
constexpr char kMarkLastLine = '\x03';
constexpr char kMarkWords = '\x04';

// Changes A to Z only; bytes above 127 stay as they are, whatever the locale.
std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The template's words: the runs of characters between blanks.
std::vector<std::string_view> TemplateWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    // Stops on the blank itself; the next round's find_first_not_of skips the whole run, and
    // trailing blanks end the loop there.
    at = end;
  }
  return words;
}

// Fills one template word: its text as the command line shows it, and its arguments.
void FillWord(std::string_view word, const ViewerFill& fill, std::string* shown,
              std::vector<std::string>* args) {
  // Collects the argument being built. Only the words marker closes it early; the other markers
  // and literal text extend it.
  std::string current;
  for (char c : word) {
    switch (c) {
      case kMarkPath:
        *shown += fill.path;
        current += fill.path;
        break;
      case kMarkFirstLine:
        *shown += std::to_string(fill.first_line);
        current += std::to_string(fill.first_line);
        break;
      case kMarkLastLine:
        *shown += std::to_string(fill.last_line);
        current += std::to_string(fill.last_line);
        break;
      case kMarkWords:
        // With the words CAT and DOG, a template word "-s" plus this marker shows "-s CAT DOG" and
        // yields the arguments "-s", "CAT" and "DOG": each round closes the previous argument, and
        // DOG is closed after the loop. Without search words the marker adds nothing.
        for (const std::string& w : fill.words) {
          *shown += ' ' + w;
          if (!current.empty()) args->push_back(std::move(current));
          current = w;
        }
        break;
      default:
        *shown += c;
        current += c;
    }
  }
  if (!current.empty()) args->push_back(std::move(current));
}

// A directory can carry execute permission too, hence the test for a regular file.
bool IsProgramFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The host directory this program was started from; empty when the host does not tell.
std::string OwnDirectory() {
  const std::string self = ProgramHostPath();
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

bool IsPathName(std::string_view name) { return name.find_first_of(":\\/") != std::string::npos; }

// Takes its own copy of the arguments, so the caller's list keeps the configured name for the next
// form. The list must not be empty.
ProgramOutcome RunAs(const std::string& file, std::vector<std::string> args) {
  args[0] = file;
  return RunProgram(args);
}

// Shows `message` on the console and, when a key can come, waits for one (or a click) before the
// menu is drawn over the screen again: the menu could otherwise hide the message at once.
void ShowUntilKey(const std::string& message, int mouse) {
  PrintLine(message);
  if (!KeyboardPresent()) return;
  // Keys typed ahead would otherwise dismiss the message before it is read.
  DiscardKeys();
  Print("Press any key to return to the list");
  (void)WaitKeyOrClick(mouse != 0);
  // Erases the prompt's row only; the message printed above it stays.
  Locate(CursorRow(), 1);
  ClearToEol();
}

}  // namespace

ViewerCommand BuildViewerCommand(std::string_view viewer, std::string_view marked_template,
                                 const ViewerFill& fill) {
  ViewerCommand command;
  command.line = std::string(viewer);
  command.args.emplace_back(viewer);
  for (std::string_view word : TemplateWords(marked_template)) {
    command.line += ' ';
    FillWord(word, fill, &command.line, &command.args);
  }
  return command;
}

std::vector<std::string> ViewerWords(const SearchRequest& request) {
  std::vector<std::string> words;
  // The strings start at index 1. A file-name request has a count of -1, so the loop does not run.
  for (int i = 1; i <= request.count; ++i) {
    std::string word = request.strings[static_cast<std::size_t>(i)];
    // Drops one "*" at most. A lone "*" becomes an empty word, for which FillWord adds no
    // argument.
    if (!word.empty() && word.back() == '*') word.pop_back();
    words.push_back(std::move(word));
  }
  return words;
}

// "VIEW.EXE" gives VIEW.EXE, view.exe, VIEW and view; "view" gives just itself. An empty name
// gives no forms.
std::vector<std::string> ViewerNameForms(std::string_view viewer) {
  std::vector<std::string> forms;
  auto add = [&forms](std::string form) {
    if (form.empty()) return;
    for (const std::string& f : forms) {
      if (f == form) return;
    }
    forms.push_back(std::move(form));
  };
  add(std::string(viewer));
  add(LowerAscii(viewer));
  // For a dot in a directory name, as in "C:\A.B\VIEW", the text from the dot on is no known
  // extension, so nothing is cut.
  const std::size_t dot = viewer.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string extension = UpperAscii(viewer.substr(dot));
    if (extension == ".EXE" || extension == ".COM" || extension == ".BAT") {
      add(std::string(viewer.substr(0, dot)));
      add(LowerAscii(viewer.substr(0, dot)));
    }
  }
  return forms;
}

ProgramOutcome RunViewer(const std::vector<std::string>& args) {
  if (args.empty()) return RunProgram(args);
  const std::string own = OwnDirectory();
  // Stands as the result when no form could be tried, for instance when no DOS path resolved.
  ProgramOutcome outcome{ProgramOutcome::kNotFound, 0, ENOENT};
  for (const std::string& form : ViewerNameForms(args[0])) {
    if (IsPathName(form)) {
      std::string host;
      if (ResolveDosPath(form, &host) != 0) continue;
      outcome = RunAs(host, args);
    } else {
      // Both places are tried for one form before the next form, so VIEW on the PATH wins over
      // view in this directory. A program file found here settles the search, whatever its
      // outcome.
      if (!own.empty() && IsProgramFile(own + "/" + form)) return RunAs(own + "/" + form, args);
      outcome = RunAs(form, args);
    }
    // Only kNotFound moves on to the next form; a viewer that was found but failed to start is
    // reported as such.
    if (outcome.kind != ProgramOutcome::kNotFound) return outcome;
  }
  return outcome;
}

std::string ViewerFailureMessage(std::string_view viewer, const ProgramOutcome& outcome) {
  const std::string name(viewer);
  switch (outcome.kind) {
    case ProgramOutcome::kNotFound:
      if (IsPathName(viewer)) return "Viewer " + name + " not found";
      return "Viewer " + name + " not found in the searcher's directory or on the PATH";
    case ProgramOutcome::kFailed:
      return "Could not start viewer " + name + ": " + std::strerror(outcome.error);
    // A viewer that ran gives no message, even if it ended with an error code or by a signal.
    case ProgramOutcome::kExited:
    case ProgramOutcome::kSignalled:
      break;
  }
  return {};
}

Status LaunchViewer(const ResultContext& ctx, const SearchRequest& request, int k, int mouse) {
  const SearcherSettings& settings = *ctx.settings;
  TableStore& store = *ctx.store;
  const ResultKey key = ctx.menu->keys[static_cast<std::size_t>(k)];
  LEXI_RETURN_IF_ERROR(
      store.SeekEqual(ctx.file_info, {int64_t{key.doc_num}, int64_t{key.split_item}}));
  // No row for this key: back to the menu without a message.
  if (store.AtEnd(ctx.file_info)) return Status::Ok();
  FileInfoRow row;
  LEXI_RETURN_IF_ERROR(ReadRow(store, ctx.file_info, &row));

  // The two fields are joined without a separator. If that file is missing, the text after the
  // last "\" is tried: RINSTR gives 8 for "C:\DOCS\A.TXT", leaving "A.TXT"; with no "\" it gives 0
  // and the path stays whole.
  std::string path = row.DirName.Get() + row.FileName.Get();
  // Not at its stored place: the bare name, in the current directory of the current drive.
  if (!FileExists(path)) path = path.substr(static_cast<std::size_t>(RINSTR(path, "\\")));
  std::string host;
  // By now the path may have been cut to the bare name, and the message then shows that.
  if (!FileExists(path) || ResolveDosPath(path, &host) != 0) {
    ShowUntilKey("Could not find " + path + " in specified location or default directory", mouse);
    return Status::Ok();
  }

  // A non-empty delimiter marks a split item and selects the template.
  const bool split = !row.SplitDelim.Get().empty();
  const ViewerFill fill{host, row.SplitLine1, row.SplitLine2, ViewerWords(request)};
  const ViewerCommand command = BuildViewerCommand(
      settings.viewer, split ? settings.split_parms : settings.single_parms, fill);
  if (settings.debug) {
    PrintLine("DEBUG: " + Utf8ToCp437(command.line));
    return Status::Ok();
  }
  // Nothing may return between suspending and resuming, or the console would stay suspended. The
  // failure message waits until after the resume because it prints and reads keys.
  SuspendConsole();
  const ProgramOutcome outcome = RunViewer(command.args);
  ResumeConsole();
  const std::string failure = ViewerFailureMessage(settings.viewer, outcome);
  if (!failure.empty()) ShowUntilKey(failure, mouse);
  return Status::Ok();
}

}  // namespace lexi

// browsit: shows a text file on the 80 x 25 screen, opened at a split item's lines with the
// search words marked; the viewer the searcher starts. With standard output not a terminal it
// prints the item's lines (or the whole file) instead.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browsit/browse_args.h"
#include "browsit/browse_view.h"
#include "browsit/key_loop.h"
#include "browsit/line_index.h"
#include "browsit/mapped_file.h"
#include "browsit/plain_output.h"
#include "browsit/screen_draw.h"
#include "browsit/word_marks.h"
#include "common/console/console.h"
#include "common/fs/process.h"
#include "common/text/cp437.h"

namespace lexi {
namespace {

// `text` for a terminal that may be reading stderr: a control character in a file name must not
// reach it as a control sequence.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < ' ' || c == 127) c = '?';
  }
  return text;
}

// A file that cannot be shown. On a terminal the message is shown on the screen until a key
// comes: the searcher draws its menu again as soon as the viewer ends, and would wipe it.
int ReportBadFile(const std::string& message, bool terminal) {
  if (!terminal || ::isatty(2) != 1) {
    std::fprintf(stderr, "browsit: %s\n", Printable(message).c_str());
  }
  if (terminal) {
    InitConsole();
    ShowMessageAndWait(Utf8ToCp437(message));
  }
  return 1;
}

int Browse(const BrowseArgs& args) {
  const bool terminal = ::isatty(1) == 1;
  MappedFile file;
  const Status opened = file.Open(args.path);
  if (!opened.ok()) return ReportBadFile(opened.message(), terminal);
  LineIndex lines(file.data(), file.size(),
                  [&file](std::size_t from, std::size_t to) { file.DropPages(from, to); });
  if (!terminal) {
    const Status written = WritePlainText(&lines, !args.has_item, args.first, args.last, stdout);
    if (written.ok()) return 0;
    std::fprintf(stderr, "browsit: %s\n", written.message().c_str());
    return 1;
  }
  InitConsole();
  const WordMarks marks(args.words);
  BrowseView view(&lines, args.wrap, &marks);
  view.Open(args.has_item ? args.first : 1);
  ScreenFrame frame;
  frame.name = Utf8ToCp437(args.path);
  frame.has_item = args.has_item;
  frame.item_first = args.first;
  frame.item_last = args.last;
  RunKeyLoop(&view, frame);
  return 0;
}

int Run(const std::vector<std::string>& words) {
  const ParsedArgs parsed = ParseBrowseArgs(words);
  switch (parsed.outcome) {
    case ParsedArgs::Outcome::kHelp:
      std::fputs(BrowseUsage(), stdout);
      return 0;
    case ParsedArgs::Outcome::kError:
      std::fprintf(stderr, "browsit: %s\n%s", Printable(parsed.error).c_str(), BrowseUsage());
      return 2;
    case ParsedArgs::Outcome::kBrowse:
      break;
  }
  return Browse(parsed.args);
}

}  // namespace
}  // namespace lexi

int main(int argc, char** argv) {
  lexi::InitProcess(argc, argv);
  lexi::InstallSignalHandlers();
  lexi::EndProgram(lexi::Run(std::vector<std::string>(argv + 1, argv + argc)));
}

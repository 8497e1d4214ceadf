// Gathering of switches: the init file (its applying section), the environment variable named
// after the default init file, and the command line, joined into the one switch line that the
// option parsers split with SplitWords (common/text/strings.h, included here for them). Owns the
// init file name in use. The init file is looked for with FindOnPath and read only when
// IsTrustedFile holds (common/fs/program_files.h).
//
// Messages ("Reading ...", "Init file ... could not be found.  Skipping.") go to the console and
// only when standard output is the console and "/Q " is not among the words.
//
// Threads: BuildSwitchLine and InitFileName use program-wide state (the init file name, the
// console, the drive state): main thread only. InitSwitchCollector keeps its state in itself.
#pragma once

#include <string>
#include <string_view>

#include "common/text/strings.h"

namespace lexi {

// Builds the switch line: init-file switch text (leading blanks removed), then the environment
// switches and a blank (when any), then the command line. Returns "/?" at once when the command
// line holds the word /? or /HELP. With `keep_case` false the command line is the system's
// upper-cased one and the whole result is upper-cased; with it true the command tail keeps its
// case. `default_init_file` is e.g. "LEXISEEK.INI": its base name names both the applying
// section ("[LEXISEEK]") and the environment variable. `honour_no_init` makes "/-I " mean no init
// file. "/I<name>" (anywhere, even inside a longer word; the last wins) names the init file,
// "/INULL" and "/INUL:" name none; VEXLO names it when no /I does. A found init file that belongs
// to another user (not root) or that everyone may write is skipped with a message.
std::string BuildSwitchLine(bool keep_case, std::string_view default_init_file,
                            bool honour_no_init);

// The init file BuildSwitchLine last read, as a completed DOS path; empty when it read none (or
// has not run). The searcher reads its format lines from this file.
const std::string& InitFileName();

// Collects the switch text of init-file lines (each line without its line end, as LineReader
// gives them): lines are trimmed of blanks and, unless `keep_case`, upper-cased; empty lines and
// lines starting with ";", "'" or ":" are skipped; "[" starts a section, which applies when its
// header upper-cased is "[" + `section_base` + "]"; a "/" line in an applying section (or before
// any header) contributes its text and one blank. `section_base` is compared upper-cased.
class InitSwitchCollector {
 public:
  InitSwitchCollector(std::string_view section_base, bool keep_case);

  void AddLine(std::string_view line);

  // The switch text collected so far (each contributing line followed by one blank).
  const std::string& text() const { return text_; }

 private:
  std::string header_;  // "[" + base + "]", upper case
  bool keep_case_;
  bool applies_ = true;
  std::string text_;
};

}  // namespace lexi

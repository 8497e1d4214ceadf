// The indexer's command line: turns the switch line (init file, environment, command line) into
// IndexerSettings, completes the core name and the control file, echoes them, and shows the help
// screen or the character-code table on request. Only ParseIndexerSwitches prints and ends the
// program; the matching itself is a plain function so that it can be tested word by word.
#pragma once

#include <string>

#include "indexer/settings.h"

namespace lexi {

// What a switch line asks for once its words are matched.
struct SwitchOutcome {
  enum Kind { kRun, kHelp, kCodeTable, kInvalid };
  Kind kind = kRun;
  std::string bad_word;  // kInvalid: the offending word, upper-cased
};

// Matches the words of `line` (at most 25, blank-separated) against the switch table in order,
// updating `*settings`. Stops at the first word that asks for help or the code table, or that
// matches no switch. Prints nothing; touches no file.
SwitchOutcome MatchIndexerSwitches(const std::string& line, IndexerSettings* settings);

// Completes the core name (drive, directory, base name, upper case) and the control file of
// `*settings`. Returns the message to show when one of them is unusable, empty when both are good.
std::string CompleteIndexerNames(IndexerSettings* settings);

// The two lines of the settings echo, without line ends.
std::string CoreNameEcho(const IndexerSettings& settings);
std::string ControlFileEcho(const IndexerSettings& settings);

// Gathers the switch line, matches it, completes and checks the names and prints the echo.
// Returns only with every setting valid; every error prints its message and the help screen and
// ends the program with exit code 255.
void ParseIndexerSwitches(IndexerSettings* settings);

}  // namespace lexi

// The searcher's command line: turns the switch line (init file, environment, command line) into
// SearcherSettings, hands the words that are not switches to the search requests, reads the
// exclusion file, checks the core name and the database, compiles the result format, opens the
// output file, prepares and shows the viewer templates, checks /TOP= and /SINCE=, echoes the
// settings and asks for the first request when the command line held no usable word. Every
// error prints its message and the help screen and ends the program with exit code 255.
#pragma once

#include <cstdio>
#include <string>

#include "searcher/requests.h"
#include "searcher/result_format.h"
#include "searcher/settings.h"

namespace lexi {

// What a switch line asks for once its words are matched.
struct SwitchOutcome {
  enum Kind { kRun, kHelp, kInvalid };
  Kind kind = kRun;
  std::string bad_word;  // kInvalid: the offending word
};

// Matches the words of `line` (at most 25, blank-separated) in order against the switch table,
// updating `*settings`; words that are not switches go to AddSearchString. Prints the /DEBUG
// echo of the words after /DEBUG and the search words' messages. Stops at the first word that
// asks for help or matches no switch.
SwitchOutcome MatchSearcherSwitches(const std::string& line, SearcherSettings* settings,
                                    SearchRequest* request);

// The excluded words of an exclusion file's lines: "^", then each word (upper-cased, trimmed;
// empty lines and lines starting with ";", ":" or "'" skipped) followed by "^".
std::string ExcludedWords(const std::string& dos_name);

// Prepares a viewer template: empty becomes "%F", "_" becomes a blank.
std::string ShownViewerParms(const std::string& parms);
// Replaces the markers of a prepared template by codes 1 ("%F"), 2 ("%L1"), 3 ("%L2") and 4
// ("%H"); the single-item template knows only %F and %H.
std::string MarkedViewerParms(const std::string& shown, bool split_items);

// The "Other parms:" echo line.
std::string OtherParmsEcho(const SearcherSettings& settings);

// The /TOP= count of the text after "/TOP=": rounded halves to even, held within the 16-bit range.
int TopCountFrom(const std::string& rest);

// What the main flow takes over from the command line.
struct StartSettings {
  SearcherSettings settings;
  SearchRequest request;
  CompiledFormat format;
  std::FILE* output = nullptr;  // the /O file, open; the main flow closes it
  bool asked_and_quit = false;  // the first answer at the prompt was empty: the run ends
};

// Gathers, matches, checks and echoes; returns only with every setting valid.
void ParseSearcherSwitches(StartSettings* start);

}  // namespace lexi

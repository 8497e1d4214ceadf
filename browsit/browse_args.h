// The viewer's command line: `browsit FILE [/first-last] [/WRAP] [/H word ...]`. The file comes
// first (a host path, which may itself begin with "/"); the switches follow in any order and any
// letter case; every argument after /H is a search word (an argument holding blanks gives one
// word per blank-separated part, and empty arguments are skipped, so the words the searcher
// passes arrive whole however it spaced them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lexi {

struct BrowseArgs {
  std::string path;
  bool has_item = false;  // /first-last was given
  std::int64_t first = 0;
  std::int64_t last = 0;
  bool wrap = false;
  // In code page 437: a word typed at a shell arrives as UTF-8 and is turned into code page 437;
  // one that is not UTF-8 (as the searcher passes its own words) is taken as it is.
  std::vector<std::string> words;
};

struct ParsedArgs {
  enum class Outcome {
    kBrowse,  // `args` holds what to show
    kHelp,    // "/?" or "--help": the usage text on stdout, exit code 0
    kError,   // `error` says what was wrong: it and the usage text on stderr, exit code 2
  };
  Outcome outcome = Outcome::kBrowse;
  BrowseArgs args;
  std::string error;
};

// `args`: the program's arguments after its name.
ParsedArgs ParseBrowseArgs(const std::vector<std::string>& args);

// The usage text, ending with a line end.
const char* BrowseUsage();

}  // namespace lexi

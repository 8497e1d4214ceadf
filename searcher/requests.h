// Search requests: the search strings of the current request and the two operations that fill
// them. AddSearchString normalises one word (file-name test, upper-casing by the word table, the
// character filter, the minimum length, the ten-string limit, the exclusion list, the cut to the
// ten characters the index keeps) and prints why it changed or skipped it; AskRequest prompts for
// a line of words at the console (or reads one line of standard input when that is not a
// terminal) and adds each.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "searcher/settings.h"

namespace lexi {

inline constexpr int kMaxSearchStrings = 10;
inline constexpr std::size_t kSearchStringSize = 10;  // the width of WordRec.Word

struct SearchRequest {
  // strings[1..count]: the normalised search strings; a trailing "*" asks for a prefix.
  std::array<std::string, kMaxSearchStrings + 1> strings;
  // Number of strings (0..10); kFileNameRequest when strings[1] holds a file name instead.
  int count = 0;
  bool IsFileName() const { return count == kFileNameRequest; }
  static constexpr int kFileNameRequest = -1;
};

// True when `word` (upper-cased) is a file name for a file-name request: it holds a "." followed
// by exactly three characters, or it holds a "." and a "*" anywhere.
bool IsFileNameWord(std::string_view word);

// Adds one word to `request` under the settings' word characters, minimum length, exclusion list
// and /DEBUG, printing "Translated ...", "Skipping ..." and the debug line as it goes. A word
// after a file-name request is ignored. Never fails.
void AddSearchString(SearchRequest& request, const SearcherSettings& settings,
                     std::string_view word);

// Prints "Search [Quit]? ", reads one answer field in light red and adds its words (at most ten;
// a file name ends the request). False when the answer was empty ("No search provided.  Done."
// is printed), true otherwise, also when no word was accepted (request.count tells).
bool AskRequest(SearchRequest& request, const SearcherSettings& settings);

}  // namespace lexi

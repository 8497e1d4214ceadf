// Texts and settings with the words they hold, shared by the tests of the word cutter and of the
// indexer's word list (which must count exactly the words the cutter reports).
#pragma once

#include <string>
#include <vector>

namespace lexi {

struct WordCase {
  const char* text;
  const char* accept;  // characters added to "A" to "Z"
  int min_length;
  std::vector<std::string> words;  // the forms reported, in order, trailing blanks removed
};

inline const std::vector<WordCase>& WordCases() {
  static const std::vector<WordCase> cases = {
      {"Don't panic!", "", 3, {"DON", "PANIC"}},
      {"Version 1995", "", 3, {"VERSION"}},
      {"Version 1995", "0123456789", 3, {"VERSION", "1995"}},
      {"INTERNATIONALISATION", "", 5, {"INTERNATIO"}},
      {"International internationalisation", "", 3, {"INTERNATIO", "INTERNATIO"}},
      {"an ox is up", "", 2, {"AN", "OX", "IS", "UP"}},
      {"the cats sleep quietly", "", 5, {"SLEEP", "QUIETLY"}},
      {"abc,def\r\nghi\tjkl", "", 3, {"ABC", "DEF", "GHI", "JKL"}},
      {"last word", "", 3, {"LAST", "WORD"}},
      {"     ", "", 3, {}},
      {"", "", 3, {}},
      // Accented letters are upper-cased first; only their upper-case form can be accepted.
      {"\x82t\x82 caf\x82", "\x90", 3, {"\x90T\x90", "CAF\x90"}},
      {"\x82t\x82", "\x82", 3, {}},
      // An accepted blank joins words; no word begins with the text's leading blanks, and the
      // run that reaches the end of the text is never closed.
      {" ab cd ef, gh ij ", " ", 3, {"AB CD EF"}},
      {"ab,cd", " ", 1, {"AB"}},
      {"ab cd", " ", 1, {}},
  };
  return cases;
}

}  // namespace lexi

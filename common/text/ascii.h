// Upper-casing of names, switches and answers: a-z to A-Z, every other byte unchanged. Words of
// documents and search words are upper-cased by the word table instead (common/words), which
// also maps the accented letters.
#pragma once

#include <string>
#include <string_view>

namespace lexi {

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

}  // namespace lexi

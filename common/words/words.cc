// The word rules: upper-casing of search words and the word-character tables of a setting.
#include "common/words/words.h"

namespace lexi {

std::string UpperWord(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = static_cast<char>(UpperWordChar(static_cast<unsigned char>(c)));
  return out;
}

WordCutter::WordCutter(std::string_view word_chars, int min_length)
    : min_length_(min_length > 1 ? static_cast<std::size_t>(min_length) : 1) {
  for (char c : word_chars) in_set_[static_cast<unsigned char>(c)] = true;
  for (int c = 0; c < 256; ++c) is_word_[c] = in_set_[UpperWordChar(static_cast<unsigned char>(c))];
  blank_joins_ = is_word_[static_cast<unsigned char>(' ')];
}

}  // namespace lexi

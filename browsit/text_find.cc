/*
 * Finds text regardless of case by comparing upper-cased bytes; a table filled by the constructor
 * rejects a position with one lookup on its first byte.
 */
#include "browsit/text_find.h"

#include "common/words/words.h"

namespace lexi {

TextFinder::TextFinder(std::string_view needle) : upper_(UpperWord(needle)) {
  if (upper_.empty()) return;
  for (int c = 0; c < 256; ++c) {
    first_[c] =
        UpperWordChar(static_cast<unsigned char>(c)) == static_cast<unsigned char>(upper_[0]);
  }
}

std::size_t TextFinder::FindIn(const char* data, std::size_t from, std::size_t to) const {
  const std::size_t n = upper_.size();
  if (n == 0 || to < from || to - from < n) return kNone;
  // The check above keeps this from wrapping. With to = 10 and n = 3 the last start is 7, so no
  // byte at or past `to` is read.
  const std::size_t last = to - n;
  for (std::size_t i = from; i <= last; ++i) {
    if (!first_[static_cast<unsigned char>(data[i])]) continue;
    std::size_t k = 1;
    while (k < n && UpperWordChar(static_cast<unsigned char>(data[i + k])) ==
                        static_cast<unsigned char>(upper_[k])) {
      ++k;
    }
    if (k == n) return i;
  }
  return kNone;
}

}  // namespace lexi

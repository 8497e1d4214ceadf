// What a word is, for every program over the index: the one upper-casing of words and the cutting
// of a text into words. The indexer counts the words it cuts, the searcher upper-cases and filters
// its search words by the same table, and a viewer marks words with the same cutter, so that all
// of them agree on every byte. Knows nothing of documents, tables or counts.
//
// Upper-casing maps a-z to A-Z and the lower-case accented letters of code page 850 to their
// upper-case forms (152, 166 and 167 become "Y", "A" and "O"); every other byte stays. Applying it
// twice gives what applying it once gives.
//
// Word characters are a set of upper-case forms: the indexer's and the searcher's /ACCEPT= set
// ("A" to "Z" and the added characters). A byte of a text is a word character when its upper-case
// form is in the set, so a lower-case letter put in the set never matches, and an accented letter
// matches only when its upper-case form is in the set.
//
// The words of a text: a word is a run of word characters as long as it goes; any other byte
// (blanks, punctuation, line ends, digits unless in the set) only separates words. The text is
// read as though its leading and trailing blanks were removed and one blank closed it, which
// matters only when the blank is a word character: then no word begins with the blanks at the
// start of the text, and the run that reaches the end of the text is not closed, so it is not a
// word. A word counts when its full length is at least the minimum length; its form is its first
// kWordFormSize bytes upper-cased, blank-padded (the form the index stores).
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace lexi {

inline constexpr std::size_t kWordFormSize = 10;
using WordForm = std::array<char, kWordFormSize>;

namespace words_internal {
struct UpperTable {
  unsigned char map[256];
  constexpr UpperTable() : map() {
    constexpr unsigned char kAccentPairs[][2] = {
        {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
        {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
        {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {155, 157}, {160, 181},
        {161, 214}, {162, 224}, {163, 233}, {164, 165}, {198, 199}, {228, 229}, {231, 232},
        {236, 237}, {152, 'Y'}, {166, 'A'}, {167, 'O'}};
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<unsigned char>(c - 'a' + 'A');
    for (const auto& pair : kAccentPairs) map[pair[0]] = pair[1];
  }
};
inline constexpr UpperTable kUpper;
}  // namespace words_internal

// The upper-case form of one byte of a word.
constexpr unsigned char UpperWordChar(unsigned char c) { return words_internal::kUpper.map[c]; }

// `word` upper-cased byte by byte (a search word, a text to compare with stored words).
std::string UpperWord(std::string_view word);

// One word of a text, as the cutter reports it.
struct CutWord {
  std::size_t position = 0;  // offset of its first byte in the text
  std::size_t length = 0;    // its full length in bytes, which may be above kWordFormSize
  WordForm form{};           // its first kWordFormSize bytes upper-cased, blank-padded
};

// The word rules of one setting: the word characters and the minimum word length.
class WordCutter {
 public:
  // `word_chars`: the set of upper-case forms that make words. `min_length`: the shortest word
  // that counts; below 1 counts as 1.
  WordCutter(std::string_view word_chars, int min_length);

  // True when the byte `c` of a text is a word character (its upper-case form is in the set).
  bool IsWordChar(unsigned char c) const { return is_word_[c]; }
  // True when `upper`, an upper-case form, is in the set (the test of a search word's bytes).
  bool InSet(unsigned char upper) const { return in_set_[upper]; }
  std::size_t min_length() const { return min_length_; }

  // Calls on_word(const CutWord&) for every word of the `size` bytes at `text` whose length is
  // at least min_length(), in order. `on_word` returns true to go on, false to stop. Returns
  // false when `on_word` stopped the cutting.
  template <typename OnWord>
  bool Cut(const char* text, std::size_t size, OnWord&& on_word) const;
  template <typename OnWord>
  bool Cut(std::string_view text, OnWord&& on_word) const {
    return Cut(text.data(), text.size(), on_word);
  }

 private:
  bool in_set_[256] = {};
  bool is_word_[256] = {};
  std::size_t min_length_ = 1;
  bool blank_joins_ = false;  // the blank is a word character
};

template <typename OnWord>
bool WordCutter::Cut(const char* text, std::size_t size, OnWord&& on_word) const {
  std::size_t i = 0;
  if (blank_joins_) {
    while (i < size && text[i] == ' ') ++i;
  }
  CutWord word;
  std::size_t length = 0;
  // Reports the run of `length` bytes that ends before `end`. Always inlined: it holds the
  // caller's callback, and a call per word would cost the loop more than the word itself.
  auto report = [&](std::size_t end) __attribute__((always_inline)) {
    if (length < kWordFormSize) std::memset(word.form.data() + length, ' ', kWordFormSize - length);
    word.position = end - length;
    word.length = length;
    return on_word(static_cast<const CutWord&>(word));
  };
  for (; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_word_[c]) {
      if (length < kWordFormSize) word.form[length] = static_cast<char>(UpperWordChar(c));
      ++length;
      continue;
    }
    // The length test uses the whole word, before it is cut to its form.
    if (length >= min_length_ && !report(i)) return false;
    length = 0;
  }
  if (!blank_joins_ && length >= min_length_) return report(size);
  return true;
}

}  // namespace lexi

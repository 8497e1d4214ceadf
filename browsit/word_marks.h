// The search words of /H and the words of the text they mark. A word of the text is marked when
// it begins with a search word, both upper-cased by the one table of words, as the searcher
// finds a word by its beginning; it is marked whole, in the colour of the longest search word it
// begins with. Words are cut as the indexer cuts them (common/words), the letters A-Z making
// words together with every other character that a search word holds (the searcher only lets
// through the characters its /ACCEPT= setting adds, so those are the ones the index was built
// with). A search word is compared by its first 10 characters, all of a word the index keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/words/words.h"

namespace lexi {

class WordMarks {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // `words` as given (any case; a trailing "*" is dropped, empty words are left out).
  explicit WordMarks(const std::vector<std::string>& words);

  bool empty() const { return words_.empty(); }
  // The search words, upper-cased and cut to 10 characters, in the order given.
  const std::vector<std::string>& words() const { return words_; }

  struct Mark {
    std::size_t begin = 0;  // offset of the word's first byte
    std::size_t end = 0;    // offset after its last byte
    int word = 0;           // index into words(): the colour
  };
  // The marked words of the line [line_begin, line_end) of `data` that overlap [from, to).
  // Words reaching into the range from either side are seen whole, so a row that starts in the
  // middle of a word marks it as the row before does.
  std::vector<Mark> MarksIn(const char* data, std::size_t line_begin, std::size_t line_end,
                            std::size_t from, std::size_t to) const;
  // The offset of the first (last) marked word that begins in [from, to), or kNone. These look
  // only at the bytes that can begin a search word, so that a search through a large file is
  // quick. REQUIRES: `from` is not inside a word (a line start, say).
  std::size_t FindFirst(const char* data, std::size_t from, std::size_t to) const;
  std::size_t FindLast(const char* data, std::size_t from, std::size_t to) const;

 private:
  // The search word `word` begins with (the longest one), or -1.
  int Match(const CutWord& word) const;
  // Whether a marked word begins at `pos`, given that data[pos] can begin a search word.
  bool MarkAt(const char* data, std::size_t from, std::size_t pos, std::size_t to) const;

  std::vector<std::string> words_;
  WordCutter cutter_;
  bool can_begin_[256] = {};  // the bytes whose upper-case form begins a search word
};

}  // namespace lexi

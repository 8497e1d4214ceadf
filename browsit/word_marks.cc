#include "browsit/word_marks.h"

#include <algorithm>
#include <cstring>

namespace lexi {
namespace {

// Search words upper-cased, the "*" of a prefix request and blanks dropped, cut to a word form.
std::vector<std::string> PrepareWords(const std::vector<std::string>& given) {
  std::vector<std::string> words;
  for (const std::string& w : given) {
    std::string word = UpperWord(w);
    word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
    while (!word.empty() && word.back() == '*') word.pop_back();
    if (word.size() > kWordFormSize) word.resize(kWordFormSize);
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// A-Z and every byte of the search words, but never a line end, a blank or character 26, so
// that words stay inside lines.
std::string WordChars(const std::vector<std::string>& words) {
  std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const std::string& w : words) {
    for (char c : w) {
      if (c != '\r' && c != '\n' && c != ' ' && c != 26 && chars.find(c) == std::string::npos) {
        chars.push_back(c);
      }
    }
  }
  return chars;
}

// How far a row's edge is followed back into a word to find where the word begins. A word
// longer than this that reaches into a row from before is not marked there.
constexpr std::size_t kLongestWord = 4096;

}  // namespace

WordMarks::WordMarks(const std::vector<std::string>& words)
    : words_(PrepareWords(words)), cutter_(WordChars(words_), 1) {
  for (int c = 0; c < 256; ++c) {
    for (const std::string& w : words_) {
      if (UpperWordChar(static_cast<unsigned char>(c)) == static_cast<unsigned char>(w[0])) {
        can_begin_[c] = true;
      }
    }
  }
}

int WordMarks::Match(const CutWord& word) const {
  int best = -1;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const std::string& w = words_[i];
    if (std::memcmp(word.form.data(), w.data(), w.size()) == 0 &&
        (best < 0 || w.size() > words_[static_cast<std::size_t>(best)].size())) {
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<WordMarks::Mark> WordMarks::MarksIn(const char* data, std::size_t line_begin,
                                                std::size_t line_end, std::size_t from,
                                                std::size_t to) const {
  std::vector<Mark> marks;
  if (words_.empty() || from >= to) return marks;
  auto is_word = [&](std::size_t i) {
    return cutter_.IsWordChar(static_cast<unsigned char>(data[i]));
  };
  std::size_t a = from;
  while (a > line_begin && is_word(a - 1) && from - a < kLongestWord) --a;
  if (a > line_begin && is_word(a - 1)) {
    // Its beginning is too far back: leave that word out.
    a = from;
    while (a < to && is_word(a)) ++a;
  }
  std::size_t b = to;
  while (b < line_end && is_word(b) && b - to < kLongestWord) ++b;
  if (a >= b) return marks;
  cutter_.Cut(data + a, b - a, [&](const CutWord& w) {
    const int m = Match(w);
    if (m >= 0) marks.push_back(Mark{a + w.position, a + w.position + w.length, m});
    return true;
  });
  return marks;
}

bool WordMarks::MarkAt(const char* data, std::size_t from, std::size_t pos, std::size_t to) const {
  if (pos > from && cutter_.IsWordChar(static_cast<unsigned char>(data[pos - 1]))) return false;
  // Every byte of a search word is a word character, so a word that matches its bytes is at
  // least that long.
  for (const std::string& w : words_) {
    if (w.size() > to - pos) continue;
    std::size_t k = 0;
    while (k < w.size() && UpperWordChar(static_cast<unsigned char>(data[pos + k])) ==
                               static_cast<unsigned char>(w[k])) {
      ++k;
    }
    if (k == w.size()) return true;
  }
  return false;
}

std::size_t WordMarks::FindFirst(const char* data, std::size_t from, std::size_t to) const {
  if (words_.empty()) return kNone;
  for (std::size_t i = from; i < to; ++i) {
    if (can_begin_[static_cast<unsigned char>(data[i])] && MarkAt(data, from, i, to)) return i;
  }
  return kNone;
}

std::size_t WordMarks::FindLast(const char* data, std::size_t from, std::size_t to) const {
  if (words_.empty()) return kNone;
  for (std::size_t i = to; i > from; --i) {
    if (can_begin_[static_cast<unsigned char>(data[i - 1])] && MarkAt(data, from, i - 1, to)) {
      return i - 1;
    }
  }
  return kNone;
}

}  // namespace lexi

// REPLACST, RINSTR, ReverseString, IntToStr, blank trimming and SplitWords.
#include "common/text/strings.h"

#include <algorithm>

namespace lexi {

void REPLACST(std::string& text, std::string_view find, std::string_view repl, bool* changed,
              bool* invalid) {
  bool any = false;
  if (changed != nullptr) *changed = false;
  if (find.empty()) {
    if (invalid != nullptr) *invalid = true;
    return;
  }
  if (invalid != nullptr) *invalid = false;
  // Replacing a text by itself would leave it as it was yet report a change.
  if (find == repl) return;
  size_t p = text.find(find);
  while (p != std::string::npos) {
    text.replace(p, find.size(), repl);
    any = true;
    // Resume after the inserted text so that a `repl` holding `find` is not replaced again.
    p = text.find(find, p + repl.size());
  }
  if (changed != nullptr) *changed = any;
}

int RINSTR(std::string_view text, std::string_view find) {
  // An empty `find` needs its own answer, because rfind would match it at the very end of the
  // text.
  if (find.empty() || find.size() > text.size()) return 0;
  size_t p = text.rfind(find);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

void ReverseString(std::string& s) { std::reverse(s.begin(), s.end()); }

std::string IntToStr(long long n) {
  // Work on the magnitude as unsigned so that the most negative value has one too.
  unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                               : static_cast<unsigned long long>(n);
  std::string digits;
  // The body runs at least once, so 0 gives "0" and not an empty string.
  do {
    digits.push_back(static_cast<char>('0' + m % 10));
    m /= 10;
  } while (m != 0);
  // Digits are collected from the last to the first, so the sign goes on at the end: -120 is built
  // as "021-" and reversed to "-120".
  if (n < 0) digits.push_back('-');
  ReverseString(digits);
  return digits;
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  const size_t b = text.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : text.substr(b);
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimLeadingBlanks(text);
  // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, which yields
  // an empty view.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void SplitWords(std::string_view line, std::string_view separator,
                std::vector<std::string>& words) {
  if (words.empty()) words.resize(1);
  for (std::string& w : words) w.clear();
  std::string_view rest = TrimBlanks(line);
  // With a blank separator and n = 2, "a  b c d" gives word 1 "a", word 2 "b" and element 0 "c d".
  for (size_t i = 1; i < words.size(); ++i) {
    const size_t p = separator.empty() ? std::string_view::npos : rest.find(separator);
    if (p == std::string_view::npos) {
      words[i] = std::string(rest);
      // With nothing left, the later words and element 0 come out empty.
      rest = {};
    } else {
      words[i] = std::string(rest.substr(0, p));
      rest = TrimLeadingBlanks(rest.substr(p + separator.size()));
    }
  }
  words[0] = std::string(rest);
}

std::vector<std::string> SplitWords(std::string_view line, std::string_view separator, int n) {
  // The extra element is number 0, which takes the rest of the line.
  std::vector<std::string> words(static_cast<size_t>(n < 0 ? 0 : n) + 1);
  SplitWords(line, separator, words);
  return words;
}

}  // namespace lexi

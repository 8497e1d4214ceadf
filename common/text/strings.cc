// REPLACST, RINSTR, ReverseString and IntToStr.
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
  do {
    digits.push_back(static_cast<char>('0' + m % 10));
    m /= 10;
  } while (m != 0);
  if (n < 0) digits.push_back('-');
  ReverseString(digits);
  return digits;
}

}  // namespace lexi

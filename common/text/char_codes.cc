// TranslateCodes: the "&H" hex pairs and "\ddd" decimal codes of switch values.
#include "common/text/char_codes.h"

#include "common/text/ascii.h"

namespace lexi {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of an upper-cased hex digit, or -1.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string TranslateCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool hex = false;
  const size_t n = text.size();
  // A position beyond the end reads as a blank, which is neither "H", a digit nor a hex digit.
  auto at = [&](size_t k) { return k < n ? UpperAscii(text[k]) : ' '; };
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const char c1 = at(i + 1), c2 = at(i + 2), c3 = at(i + 3);
    if (c == '&' && c1 == 'H') {
      hex = true;
      ++i;
    } else if (c == '\\' && IsDigit(c1) && IsDigit(c2) && IsDigit(c3) &&
               (c1 - '0') * 100 + (c2 - '0') * 10 + (c3 - '0') <= 255) {
      out.push_back(static_cast<char>((c1 - '0') * 100 + (c2 - '0') * 10 + (c3 - '0')));
      i += 3;
    } else if (hex) {
      const int hi = HexValue(UpperAscii(c)), lo = HexValue(c1);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        ++i;
      } else {
        hex = false;
        if (c != ' ') out.push_back(c);
      }
    } else {
      out.push_back(c);
    }
  }
  if (out.size() == 4 && UpperAscii(out) == "NULL") return {};
  return out;
}

}  // namespace lexi

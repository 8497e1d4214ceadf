// Fuzzes SplitWords. Input: one byte for n (0-31), one byte for the separator's length (0-3), the
// separator, then the line. Checks the array's size and that no word holds more text than the line.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/text/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int n = data[0] % 32;
  const size_t sep_len = data[1] % 4;
  if (size < 2 + sep_len) return 0;
  const std::string_view separator(reinterpret_cast<const char*>(data + 2), sep_len);
  const std::string_view line(reinterpret_cast<const char*>(data + 2 + sep_len),
                              size - 2 - sep_len);
  const std::vector<std::string> words = lexi::SplitWords(line, separator, n);
  if (words.size() != static_cast<size_t>(n) + 1) __builtin_trap();
  size_t total = 0;
  for (const std::string& w : words) total += w.size();
  if (total > line.size()) __builtin_trap();
  for (size_t i = 1; i < words.size(); ++i) {
    if (!words[i].empty() && words[i].front() == ' ') __builtin_trap();
    if (separator == " " && words[i].find(' ') != std::string::npos) __builtin_trap();
  }
  return 0;
}

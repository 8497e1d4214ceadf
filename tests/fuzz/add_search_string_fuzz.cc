// Fuzzes AddSearchString. Input: one byte of settings (bits 0-1: minimum length 2 to 5, bit 2:
// digits and "&\" accepted, bit 3: the exclusion list ^ABC^), then words separated by blanks.
// Checks what a request can hold: at most ten strings, each of one to ten characters, or a
// file-name request whose name is the word that made it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/console/console.h"
#include "searcher/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool headless = [] {
    lexi::UseHeadlessConsole(true);
    return true;
  }();
  (void)headless;
  lexi::ClearPrintedText();
  lexi::SearcherSettings settings;
  settings.min_word_length = 2 + (data[0] & 3);
  if ((data[0] & 4) != 0) settings.word_chars += "0123456789&\\";
  if ((data[0] & 8) != 0) settings.excluded = "^ABC^";
  lexi::SearchRequest request;
  const std::string_view words(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t start = 0;
  while (start <= words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    const std::string_view word = words.substr(start, end - start);
    const int before = request.count;
    if (!word.empty()) lexi::AddSearchString(request, settings, word);
    if (request.count < -1 || request.count > lexi::kMaxSearchStrings) __builtin_trap();
    if (before == -1 && request.count != -1) __builtin_trap();
    if (request.count > before) {
      const std::string& added = request.strings[static_cast<std::size_t>(request.count)];
      if (added.empty() || added.size() > lexi::kSearchStringSize) __builtin_trap();
      if (request.count != before + 1) __builtin_trap();
    }
    if (request.count == -1 && before != -1 && request.strings[1].size() != word.size()) {
      __builtin_trap();
    }
    start = end + 1;
  }
  return 0;
}

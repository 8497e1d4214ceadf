// Fuzzes the init-file line collection of BuildSwitchLine. Input: one byte of flags (bit 0: keep
// case), then the file's bytes, cut into lines at CR LF, lone CR or lone LF as the line reader
// does (character 26 ends the file). Checks that the collected text only grows, one "/" line and
// one blank at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/switches/switch_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool keep_case = (data[0] & 1) != 0;
  std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  file = file.substr(0, file.find('\x1A'));
  lexi::InitSwitchCollector collector("LEXISEEK", keep_case);
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = file.size();
    const size_t before = collector.text().size();
    collector.AddLine(file.substr(start, end - start));
    const std::string& text = collector.text();
    if (text.size() < before || text.size() > before + (end - start) + 1) __builtin_trap();
    if (text.size() > before && (text[before] != '/' || text.back() != ' ')) __builtin_trap();
    start = end + 1;
    if (end + 1 < file.size() && file[end] == '\r' && file[end + 1] == '\n') ++start;
  }
  return 0;
}

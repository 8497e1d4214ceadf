// Fuzzes TranslateCodes: any bytes translate without fault, and the result is never longer than
// the text (every notation shrinks or keeps its characters).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text/char_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string out = lexi::TranslateCodes(text);
  if (out.size() > text.size()) __builtin_trap();
  return 0;
}

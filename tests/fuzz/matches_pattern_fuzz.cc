// Fuzzes MatchesPattern with arbitrary pattern and name bytes and checks the properties every
// 8.3 match has: "*.*" matches every name, and a name without wildcards matches itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/fs/file_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string pattern = nul == std::string::npos ? input : input.substr(0, nul);
  std::string name = nul == std::string::npos ? input : input.substr(nul + 1);
  (void)lexi::MatchesPattern(pattern, name);
  (void)lexi::MatchesPattern(name, pattern);
  if (!lexi::MatchesPattern("*.*", name)) abort();
  if (name.find_first_of("*?") == std::string::npos && !lexi::MatchesPattern(name, name)) abort();
  return 0;
}

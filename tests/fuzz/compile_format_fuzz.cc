// Fuzzes CompileFormat and the building of a result line: any format string compiles or names
// its error, a compiled format never has more items than the string has characters (a width
// argument or a date letter takes at least one), and building a line from it with any widths
// stays within what the fields can give (each field at most its text plus 100 blanks).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "searcher/result_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lexi::FormatCompilation compiled = lexi::CompileFormat(text);
  if (!compiled.ok()) {
    if (!compiled.format.empty()) __builtin_trap();
    const std::string& e = compiled.error;
    if (e.rfind("Missing paired format string after ", 0) != 0 &&
        e.rfind("Invalid format specifier for ", 0) != 0 &&
        e.rfind("Invalid format variable in ", 0) != 0) {
      __builtin_trap();
    }
    return 0;
  }
  const std::size_t source = text.empty() ? std::string_view(lexi::kDefaultFormat).size() : size;
  if (compiled.format.size() > source) __builtin_trap();
  lexi::FileInfoRow row;
  row.FileName.Set("README.TXT");
  row.Date.Set("95-03-15");
  row.FileDesc.Set(std::string_view(reinterpret_cast<const char*>(data), size < 200 ? size : 200));
  const lexi::BuiltLine built = lexi::BuildResultLine(compiled.format, {&row, 0.0125, 7});
  if (built.line.size() > compiled.format.size() * (200 + 100)) __builtin_trap();
  if (built.more_pieces.size() + 1 > static_cast<std::size_t>(lexi::kMaxDescriptionPieces)) {
    __builtin_trap();
  }
  return 0;
}

/*
 * Walks the lines from the first one asked for and turns each byte into UTF-8 in a memory buffer,
 * which goes to the stream whenever it passes 64 KB. Only the first line is looked up by number;
 * each later start is derived from the one before. A single error value stops the walk, skips the
 * remaining writes and becomes the returned status.
 */
#include "browsit/plain_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "common/text/cp437.h"

namespace lexi {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

// Writes what the buffer holds; the errno of a failed write, 0 when it went out.
int Flush(std::string* buffer, std::FILE* out) {
  const bool ok = std::fwrite(buffer->data(), 1, buffer->size(), out) == buffer->size();
  buffer->clear();
  // A short write may leave errno at 0, and EIO then stands in, since callers read 0 as success.
  return ok ? 0 : (errno != 0 ? errno : EIO);
}

}  // namespace

Status WritePlainText(LineIndex* lines, bool whole, std::int64_t first, std::int64_t last,
                      std::FILE* out) {
  if (whole) {
    first = 1;
    last = INT64_MAX;
  }
  int error = 0;
  std::string buffer;
  // The size is checked only after a whole line, so the buffer can pass the limit; the extra 4096
  // bytes absorb that for ordinary lines, and a longer one makes it grow.
  buffer.reserve(kFlushAt + 4096);
  const char* data = lines->data();
  std::optional<std::size_t> start = lines->LineStart(std::max<std::int64_t>(first, 1));
  for (std::int64_t n = std::max<std::int64_t>(first, 1); start && n <= last; ++n) {
    const std::size_t end = lines->LineEnd(*start);
    for (std::size_t i = *start; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(data[i]);
      if ((c >= ' ' && c < 127) || c == '\t') {
        buffer.push_back(static_cast<char>(c));
      } else {
        buffer += Cp437Glyph(c);
      }
    }
    buffer.push_back('\n');
    if (buffer.size() >= kFlushAt && (error = Flush(&buffer, out)) != 0) break;
    const std::size_t next = lines->NextLineStart(*start);
    if (next >= lines->end()) break;
    start = next;
  }
  if (error == 0 && !buffer.empty()) error = Flush(&buffer, out);
  if (error == 0 && std::fflush(out) != 0) error = errno != 0 ? errno : EIO;
  if (error != 0) {
    return Status::Error(std::string("cannot write the output: ") + std::strerror(error));
  }
  return Status::Ok();
}

}  // namespace lexi

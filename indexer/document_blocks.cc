// Block cutting of a document. A file that shrinks while it is read ends at what could be read.
#include "indexer/document_blocks.h"

#include <unistd.h>

#include <algorithm>

namespace lexi {
namespace {

constexpr std::size_t kBlockSize = 12000;
constexpr std::size_t kNoLineEndCut = 11800;  // a block without a line end keeps 11801 bytes
constexpr std::size_t kTextTestLimit = 2000;  // the first line end must come this early

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

DocumentBlocks::DocumentBlocks(int fd, int64_t size)
    : fd_(fd), remaining_(fd >= 0 && size > 0 ? size : 0), block_(kBlockSize, '\0') {}

bool DocumentBlocks::Begin() {
  if (remaining_ <= 0) return false;
  ++number_;
  return true;
}

bool DocumentBlocks::Read() {
  std::size_t n = static_cast<std::size_t>(std::min<int64_t>(remaining_, kBlockSize));
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd_, block_.data() + got, n - got, offset_ + static_cast<int64_t>(got));
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got == 0) {  // the file shrank or cannot be read: what was read is all there is
    remaining_ = 0;
    return false;
  }
  if (got < n) remaining_ = static_cast<int64_t>(got);
  n = got;
  std::string_view view(block_.data(), n);
  if (number_ == 1) {
    std::size_t c = 0;
    while (c < n && !IsLineEnd(view[c])) ++c;
    if (c == n || c + 1 > kTextTestLimit) {
      remaining_ = 0;
      return false;
    }
    first_line_ = std::string(view.substr(0, c));
  }
  if (remaining_ > static_cast<int64_t>(kBlockSize)) {
    std::size_t p = n;
    while (p > 0 && !IsLineEnd(view[p - 1])) --p;
    if (p == 0) {
      n = kNoLineEndCut + 1;
    } else {
      // Cut right after the line end; a CR LF pair stays whole.
      n = (view[p - 1] == '\r' && p < n && view[p] == '\n') ? p + 1 : p;
    }
  }
  remaining_ -= static_cast<int64_t>(n);
  offset_ += static_cast<int64_t>(n);
  size_ = n;
  return true;
}

}  // namespace lexi

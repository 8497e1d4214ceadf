// The cutting of a document into blocks for word extraction: blocks of at most 12000 bytes, each
// cut right after its last line end so that no word is split across blocks (a block without any
// line end keeps 11801 bytes), and the text test of the first block. Used by the document reader
// on the main thread and by the read-ahead workers, so both cut every document the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexi {

class DocumentBlocks {
 public:
  // `fd` is an open regular file of `size` bytes, or -1 (no blocks). The descriptor stays the
  // caller's.
  DocumentBlocks(int fd, int64_t size);

  // True when another block is to be read; counts it (number() is then its number, from 1).
  bool Begin();
  // Reads the block begun. False when reading ends here: nothing could be read, or the first
  // block fails the text test (its first line end must come within 2000 characters).
  bool Read();

  int number() const { return number_; }
  // The text of the block read, to be cut into words (it may be changed in place).
  char* data() { return block_.data(); }
  std::size_t size() const { return size_; }
  // After the first block was read: its first line, without the line end.
  const std::optional<std::string>& first_line() const { return first_line_; }

 private:
  int fd_;
  int64_t remaining_;
  int64_t offset_ = 0;
  int number_ = 0;
  std::size_t size_ = 0;
  std::string block_;
  std::optional<std::string> first_line_;
};

}  // namespace lexi

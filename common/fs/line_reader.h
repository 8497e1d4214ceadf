// Reads a text file as lines: a line ends at CR LF, at a lone CR or at a lone LF, and character 26
// ends the file. Used for list files, directories of directories, init files, exclusion files and
// documents read line by line. Owns one open host file and its read buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexi {

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens DOS path `name` for reading (a regular file only). Returns the DOS error (0 on success).
  int Open(std::string_view name);

  // Opens absolute host path `host_path` for reading (a regular file only). Returns the DOS error.
  int OpenHost(const std::string& host_path);

  // Reads the next line, without its line end, into `line`. Returns false at the end of the file
  // (or at character 26, or after a read error: see error()); text after the last line end forms a
  // last line when it is not empty.
  bool ReadLine(std::string* line);

  // Offset in the file of the first byte not yet returned (line ends count as returned).
  int64_t Offset() const { return offset_; }

  // The DOS error of a failed read, 0 when none.
  int error() const { return error_; }

  bool is_open() const { return fd_ >= 0; }
  void Close();

 private:
  bool Fill();  // reads the next block; false at end or error

  int fd_ = -1;
  std::string buffer_;
  size_t pos_ = 0;  // next unread byte in buffer_
  int64_t offset_ = 0;
  bool at_end_ = false;  // end of file, character 26 or a read error reached
  int error_ = 0;
};

}  // namespace lexi

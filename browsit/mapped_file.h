// The file being viewed, mapped read-only into memory: the viewer reads it in place and never
// copies it, so a file of any size opens at once and costs no memory beyond the pages looked at.
// Only regular files are opened (a pipe, a device, a socket or a directory is refused without
// being read). Should the file be cut short by another program while it is mapped, a read of a
// page that is gone ends the program (terminal restored, a message naming the file, exit code 1)
// instead of killing it with the terminal left in raw mode.
#pragma once

#include <cstddef>
#include <string>

#include "common/base/status.h"

namespace lexi {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens and maps the file at host path `path`. The error names the file as given: "NAME: No
  // such file or directory", "NAME is a directory", "NAME is a pipe, not a file", ...
  Status Open(const std::string& path);

  // The file's bytes; an empty file has size 0 and a valid (empty) data pointer.
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Gives back the memory of the pages wholly inside [from, to) of the mapping: a long scan
  // through the file then does not leave the process holding all it read. Nothing is lost;
  // the file's pages come back from the page cache when they are read again.
  void DropPages(std::size_t from, std::size_t to) const;

 private:
  void Close();

  const char* data_ = "";
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace lexi

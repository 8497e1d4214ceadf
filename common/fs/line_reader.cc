// Line reading with CR LF, lone CR and lone LF line ends and character 26 as end of file.
#include "common/fs/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"

namespace lexi {
namespace {

constexpr size_t kBlock = 16384;
constexpr char kEndOfFile = 26;

}  // namespace

LineReader::~LineReader() { Close(); }

int LineReader::Open(std::string_view name) {
  Close();
  std::string host;
  int error = name.empty() ? kDosFileNotFound : ResolveDosPath(name, &host);
  if (error != kDosOk) return error;
  return OpenHost(host);
}

int LineReader::OpenHost(const std::string& host_path) {
  Close();
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kDosAccessDenied;  // never open a pipe or a device
  fd_ = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    fd_ = -1;
    return DosErrorFromErrno(errno);
  }
  return kDosOk;
}

void LineReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  pos_ = 0;
  offset_ = 0;
  at_end_ = false;
  error_ = 0;
}

bool LineReader::Fill() {
  if (at_end_ || fd_ < 0) return false;
  buffer_.resize(kBlock);
  ssize_t n;
  do {
    n = read(fd_, buffer_.data(), kBlock);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = DosErrorFromErrno(errno);
    at_end_ = true;
    buffer_.clear();
    pos_ = 0;
    return false;
  }
  buffer_.resize(static_cast<size_t>(n));
  pos_ = 0;
  return true;
}

bool LineReader::ReadLine(std::string* line) {
  line->clear();
  while (true) {
    if (pos_ >= buffer_.size() && !Fill()) return !line->empty();
    char c = buffer_[pos_];
    if (c == kEndOfFile) {
      // Nothing after character 26 is read; the text before it still forms a line.
      at_end_ = true;
      buffer_.clear();
      pos_ = 0;
      return !line->empty();
    }
    ++pos_;
    ++offset_;
    if (c == '\n') return true;
    if (c == '\r') {
      // A CR LF pair is one line end, even when the LF begins the next block.
      if (pos_ >= buffer_.size()) Fill();
      if (pos_ < buffer_.size() && buffer_[pos_] == '\n') {
        ++pos_;
        ++offset_;
      }
      return true;
    }
    line->push_back(c);
  }
}

}  // namespace lexi

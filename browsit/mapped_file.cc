// Opening goes by the descriptor: open without blocking (a FIFO would otherwise wait for a
// writer), then fstat the open file, so that what is checked is what gets mapped.
#include "browsit/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/base/signal_cleanup.h"

namespace lexi {
namespace {

// The mapping a SIGBUS may come from, and the line written when it does (prepared beforehand:
// the handler may only make async-signal-safe calls).
struct BusGuard {
  const char* base = nullptr;
  std::size_t size = 0;
  char message[1024] = {};
  std::size_t length = 0;
};
BusGuard g_guard;

void OnBusError(int sig, siginfo_t* info, void*) {
  const char* addr = static_cast<const char*>(info->si_addr);
  if (g_guard.base != nullptr && addr >= g_guard.base && addr < g_guard.base + g_guard.size) {
    RunSignalCleanups();
    if (::write(2, g_guard.message, g_guard.length) < 0) {
      // Nothing more can be done about a lost message here.
    }
    ::_exit(1);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void GuardMapping(const char* base, std::size_t size, const std::string& path) {
  std::string name = path;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < ' ' || c == 127) c = '?';  // no control sequence
  }
  const std::string text = "\r\nbrowsit: " + name + " was cut short while it was shown\r\n";
  g_guard.length = std::min(text.size(), sizeof g_guard.message);
  std::memcpy(g_guard.message, text.data(), g_guard.length);
  g_guard.base = base;
  g_guard.size = size;
  struct sigaction act {};
  act.sa_sigaction = OnBusError;
  act.sa_flags = SA_SIGINFO;
  sigemptyset(&act.sa_mask);
  ::sigaction(SIGBUS, &act, nullptr);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return " is a directory";
  if (S_ISFIFO(mode)) return " is a pipe, not a file";
  if (S_ISSOCK(mode)) return " is a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return " is a device, not a file";
  return " is not a regular file";
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

void MappedFile::Close() {
  if (mapped_) {
    if (g_guard.base == data_) g_guard.base = nullptr;
    ::munmap(const_cast<char*>(data_), size_);
  }
  data_ = "";
  size_ = 0;
  mapped_ = false;
}

void MappedFile::DropPages(std::size_t from, std::size_t to) const {
  if (!mapped_) return;
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  to = std::min(to, size_);
  const std::size_t first = (from + page - 1) / page * page;
  const std::size_t last = to / page * page;
  if (first >= last) return;
  // The mapping is private and never written: dropping its pages only unmaps copies of the
  // file's page-cache pages.
  ::madvise(const_cast<char*>(data_) + first, last - first, MADV_DONTNEED);
}

Status MappedFile::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Status::Error(path + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Status::Error(path + ": " + std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Error(path + KindOf(st.st_mode));
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    return Status::Ok();
  }
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int err = errno;
  ::close(fd);
  if (map == MAP_FAILED) return Status::Error(path + ": " + std::strerror(err));
  data_ = static_cast<const char*>(map);
  size_ = size;
  mapped_ = true;
  GuardMapping(data_, size_, path);
  return Status::Ok();
}

}  // namespace lexi

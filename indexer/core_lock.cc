// The core-name lock. Taking it races with a holder that removes the file as it ends: a run may
// open the file just before the holder removes it and lock it just after, holding a file that
// no longer has the name. So the file locked is checked to be the one the name still leads to,
// and the lock is taken again otherwise.
#include "indexer/core_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace lexi {
namespace {

constexpr int kAttempts = 100;

// The lock held, for the release that signals may run: fixed storage, no allocation.
volatile sig_atomic_t g_fd = -1;
char g_path[4096];
// The process that took it: a child of the run (which inherits the signal cleanups) must not
// remove the lock file of its parent.
pid_t g_owner = 0;

// Opens (creating) the lock file; a file that this user may not write (left by another user)
// still takes a lock when it can be read. -1 with errno set otherwise.
int OpenLockFile(const std::string& host_path, bool* writable) {
  *writable = true;
  int fd;
  do {
    fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || errno != EACCES) return fd;
  *writable = false;
  do {
    fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) errno = EACCES;
  return fd;
}

// The holder's process number written in the file, 0 when it names none (yet).
long ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : 0;
}

bool StillNamed(int fd, const std::string& host_path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(host_path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void WriteHolder(int fd) {
  const std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

std::string LockName(std::string_view core) { return std::string(core) + ".LCK"; }

LockResult TakeCoreLock(const std::string& host_path, long* holder) {
  *holder = 0;
  if (g_fd >= 0) return LockResult::kHeld;
  if (host_path.size() >= sizeof g_path) return LockResult::kNoLock;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool writable = true;
    const int fd = OpenLockFile(host_path, &writable);
    if (fd < 0) return LockResult::kNoLock;
    int rc;
    do {
      rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const bool busy = errno == EWOULDBLOCK;
      if (busy) *holder = ReadHolder(fd);
      close(fd);
      // A file system without locks: nothing can be held there.
      return busy ? LockResult::kBusy : LockResult::kNoLock;
    }
    if (!StillNamed(fd, host_path)) {
      close(fd);
      continue;
    }
    if (writable) WriteHolder(fd);
    std::memcpy(g_path, host_path.c_str(), host_path.size() + 1);
    g_owner = getpid();
    g_fd = fd;
    return LockResult::kHeld;
  }
  return LockResult::kBusy;
}

void ReleaseCoreLock() {
  const int fd = g_fd;
  if (fd < 0 || getpid() != g_owner) return;
  g_fd = -1;
  // Removed while still locked: a run that opened it meanwhile finds it no longer named.
  unlink(g_path);
  close(fd);
}

}  // namespace lexi

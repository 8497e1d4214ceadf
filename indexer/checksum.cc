// The checksum. A large file is cut into pieces of 64 MB summed on up to four threads; the
// file's sum is the sum of the pieces' sums in order, so it does not depend on the threads.
#include "indexer/checksum.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace lexi {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr int64_t kPiece = 64 << 20;
constexpr std::size_t kBlock = 1 << 20;
constexpr int kMaxThreads = 4;

inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

// The sum of bytes [begin, end) of `fd`; false on a read error or a file that ends early.
bool SumPiece(int fd, int64_t begin, int64_t end, uint64_t seed, uint64_t* sum) {
  std::vector<unsigned char> block(kBlock);
  uint64_t h = seed;
  for (int64_t at = begin; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(end - at, kBlock));
    const ssize_t n = pread(fd, block.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // shorter than it was a moment ago
      return false;
    }
    h = Checksum64(block.data(), static_cast<std::size_t>(n), h);
    at += n;
  }
  *sum = h;
  return true;
}

}  // namespace

uint64_t Checksum64(const void* data, std::size_t size, uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t lane[4] = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (int l = 0; l < 4; ++l) lane[l] = Rotl(lane[l] + Load64(p + i + 8 * l) * kPrime2, 31) * kPrime1;
  }
  uint64_t h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) + Rotl(lane[3], 18);
  for (; i < size; ++i) h = Rotl(h ^ (p[i] * kPrime1), 11) * kPrime2;
  return Mix(h ^ size);
}

bool FileChecksum(const std::string& host_path, uint64_t* sum, int64_t* size) {
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  *size = st.st_size;
  const int64_t pieces = std::max<int64_t>(1, (st.st_size + kPiece - 1) / kPiece);
  std::vector<uint64_t> sums(static_cast<std::size_t>(pieces));
  std::atomic<int64_t> next{0};
  std::atomic<int> failure{0};
  auto work = [&] {
    for (int64_t p = next++; p < pieces && failure == 0; p = next++) {
      const int64_t begin = p * kPiece;
      const int64_t end = std::min<int64_t>(begin + kPiece, st.st_size);
      if (!SumPiece(fd, begin, end, static_cast<uint64_t>(p), &sums[static_cast<std::size_t>(p)])) {
        failure = errno != 0 ? errno : EIO;
      }
    }
  };
  const int threads = static_cast<int>(std::min<int64_t>(pieces, kMaxThreads));
  std::vector<std::thread> helpers;
  {
    // Signals that end the program go to the calling thread, not to a helper.
    sigset_t held, before;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  close(fd);
  if (failure != 0) {
    errno = failure;
    return false;
  }
  *sum = Checksum64(sums.data(), sums.size() * sizeof(uint64_t), static_cast<uint64_t>(st.st_size));
  return true;
}

}  // namespace lexi

// LMDB meta page check (see file_check.h). The meta page layout is LMDB's on-disk format
// (version 1, 64-bit): a 16-byte page header, then magic, version, address, map size, the two
// database records (free pages, main) of 48 bytes each, the last page number and the txn id.
// The free-page record's first field holds the page size.
#include "indexdb/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lexi {
namespace {

constexpr uint32_t kMagic = 0xBEEFC0DE;
constexpr uint32_t kDataVersion = 1;
constexpr std::size_t kPageHeader = 16;
constexpr std::size_t kDbRecord = 48;
constexpr std::size_t kMetaBytes = 4 + 4 + 8 + 8 + 2 * kDbRecord + 8 + 8;

struct Meta {
  bool valid = false;
  uint32_t page_size = 0;
  uint64_t last_page = 0;
  uint64_t txn_id = 0;
};

template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Meta ParseMeta(const unsigned char* page) {
  Meta meta;
  const unsigned char* m = page + kPageHeader;
  if (Load<uint32_t>(m) != kMagic || Load<uint32_t>(m + 4) != kDataVersion) return meta;
  meta.page_size = Load<uint32_t>(m + 24);  // free-page record's pad field
  meta.last_page = Load<uint64_t>(m + 24 + 2 * kDbRecord);
  meta.txn_id = Load<uint64_t>(m + 24 + 2 * kDbRecord + 8);
  bool power_of_two = meta.page_size != 0 && (meta.page_size & (meta.page_size - 1)) == 0;
  meta.valid = power_of_two && meta.page_size >= 512 && meta.page_size <= 65536;
  return meta;
}

bool ReadAt(int fd, unsigned char* buffer, std::size_t size, off_t offset) {
  ssize_t n = pread(fd, buffer, size, offset);
  return n == static_cast<ssize_t>(size);
}

}  // namespace

Status CheckDatabaseFile(const std::string& path) {
  const std::string prefix = "Database " + path + " : ";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::Error(prefix + "cannot open (" + std::strerror(errno) + ")");
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Status::Error(prefix + "not a regular file");
  }
  unsigned char page[kPageHeader + kMetaBytes];
  Meta first, second;
  if (ReadAt(fd, page, sizeof page, 0)) first = ParseMeta(page);
  if (first.valid && ReadAt(fd, page, sizeof page, first.page_size)) second = ParseMeta(page);
  close(fd);
  if (!first.valid) return Status::Error(prefix + "not a database file");
  if (second.valid && second.page_size != first.page_size) second.valid = false;
  const Meta& meta = second.valid && second.txn_id > first.txn_id ? second : first;
  uint64_t needed = (meta.last_page + 1) * meta.page_size;
  if (static_cast<uint64_t>(st.st_size) < needed || st.st_size < 2 * meta.page_size) {
    return Status::Error(prefix + "file is damaged (truncated: " + std::to_string(st.st_size) +
                         " bytes, needs " + std::to_string(needed) + ")");
  }
  return Status::Ok();
}

}  // namespace lexi

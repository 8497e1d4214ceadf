// The seal: "1 <size> <checksum in 16 hex digits>" in the attribute.
#include "indexer/database_seal.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "indexer/checksum.h"

namespace lexi {
namespace {

// SealDatabase and CheckSeal must use the same name. On Linux the "user." prefix is the namespace
// open to ordinary processes.
constexpr const char* kSealAttribute = "user.leximill.seal";

// Size 4096 and sum 0xab give "1 4096 00000000000000ab". The longest text has 39 characters, so it
// fits the buffer here and the one in CheckSeal.
std::string SealText(int64_t size, uint64_t sum) {
  char text[64];
  std::snprintf(text, sizeof text, "1 %" PRId64 " %016" PRIx64, size, sum);
  return text;
}

}  // namespace

Status SealDatabase(const std::string& host_path) {
  uint64_t sum = 0;
  int64_t size = 0;
  if (!FileChecksum(host_path, &sum, &size)) {
    return Status::Error("Cannot read " + host_path + " (" + std::strerror(errno) + ")");
  }
  const std::string text = SealText(size, sum);
  // Flags 0 creates the attribute or replaces an older one. Where it is refused, removal of an
  // older seal is tried, since that would describe earlier contents and make CheckSeal report
  // damage.
  if (setxattr(host_path.c_str(), kSealAttribute, text.data(), text.size(), 0) != 0) {
    // A file system without (user) extended attributes keeps the database unsealed.
    if (errno == ENOTSUP || errno == EPERM) {
      (void)removexattr(host_path.c_str(), kSealAttribute);
      return Status::Ok();
    }
    return Status::Error("Cannot seal " + host_path + " (" + std::strerror(errno) + ")");
  }
  return Status::Ok();
}

SealState CheckSeal(const std::string& host_path, std::string* detail) {
  char text[64] = {};
  // One byte less than the zeroed buffer keeps the text terminated for sscanf. A longer attribute
  // makes the call fail and so counts as no seal.
  const ssize_t n = getxattr(host_path.c_str(), kSealAttribute, text, sizeof text - 1);
  if (n <= 0) return SealState::kUnsealed;
  int version = 0;
  int64_t sealed_size = 0;
  uint64_t sealed_sum = 0;
  // Text in another form or of another version is no proof of damage, so the caller is sent to its
  // fallback.
  if (std::sscanf(text, "%d %" SCNd64 " %" SCNx64, &version, &sealed_size, &sealed_sum) != 3 ||
      version != 1) {
    return SealState::kUnsealed;
  }
  uint64_t sum = 0;
  int64_t size = 0;
  if (!FileChecksum(host_path, &sum, &size)) {
    *detail = "Database " + host_path + " : cannot be read (" + std::strerror(errno) + ")";
    return SealState::kDamaged;
  }
  // The sum would differ as well, but the two sizes tell more in the message.
  if (size != sealed_size) {
    *detail = "Database " + host_path + " : file is damaged (" + std::to_string(size) +
              " bytes, " + std::to_string(sealed_size) + " when it was installed)";
    return SealState::kDamaged;
  }
  if (sum != sealed_sum) {
    *detail = "Database " + host_path +
              " : file is damaged (its bytes differ from those it was installed with)";
    return SealState::kDamaged;
  }
  return SealState::kIntact;
}

}  // namespace lexi

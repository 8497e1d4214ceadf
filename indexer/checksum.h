// A 64-bit checksum of bytes, for telling whether a file (or a row) is the same as when the sum
// was taken: four lanes of multiply-and-rotate over 8-byte words, folded with the length. Fast
// (memory speed) and good at catching damage; no protection against someone who wants to forge
// a match. Values are those of a little-endian machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lexi {

// The checksum of `size` bytes at `data`, continuing from `seed` (0 to start).
uint64_t Checksum64(const void* data, std::size_t size, uint64_t seed = 0);

// The checksum of the whole file at host path `host_path` and its size, read in parallel pieces
// for a large file. False with errno set when it cannot be read.
bool FileChecksum(const std::string& host_path, uint64_t* sum, int64_t* size);

}  // namespace lexi

// The byte forms that keys, sort records and row numbers are made of: big-endian words, and the
// key forms of numbers, whose unsigned big-endian bytes compare (memcmp) as the numbers do.
// Integers have their sign bit flipped, so that negative values come first; IEEE doubles, which
// order as sign and magnitude, have every bit of a negative value flipped and the sign bit of
// any other (-0.0 just before 0.0). docs/schema.md shows the forms byte by byte.
// Inline: index entries and sort records are made and read with these for every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lexi {

inline void StoreBigEndian16(uint16_t value, char* out) {
  value = __builtin_bswap16(value);
  std::memcpy(out, &value, 2);
}
inline void StoreBigEndian32(uint32_t value, char* out) {
  value = __builtin_bswap32(value);
  std::memcpy(out, &value, 4);
}
inline void StoreBigEndian64(uint64_t value, char* out) {
  value = __builtin_bswap64(value);
  std::memcpy(out, &value, 8);
}
inline uint16_t LoadBigEndian16(const char* in) {
  uint16_t value;
  std::memcpy(&value, in, 2);
  return __builtin_bswap16(value);
}
inline uint32_t LoadBigEndian32(const char* in) {
  uint32_t value;
  std::memcpy(&value, in, 4);
  return __builtin_bswap32(value);
}
inline uint64_t LoadBigEndian64(const char* in) {
  uint64_t value;
  std::memcpy(&value, in, 8);
  return __builtin_bswap64(value);
}

// Key bits: unsigned numbers in the order of the values they stand for.
inline uint16_t Int16KeyBits(int16_t value) { return static_cast<uint16_t>(value) ^ 0x8000u; }
inline int16_t Int16FromKeyBits(uint16_t bits) { return static_cast<int16_t>(bits ^ 0x8000u); }
inline uint32_t Int32KeyBits(int32_t value) { return static_cast<uint32_t>(value) ^ 0x80000000u; }
inline int32_t Int32FromKeyBits(uint32_t bits) { return static_cast<int32_t>(bits ^ 0x80000000u); }
// Of a double given and returned as its IEEE bits, so that every bit pattern survives.
inline constexpr uint64_t kFloat64Sign = uint64_t{1} << 63;
inline uint64_t Float64KeyBits(uint64_t ieee) {
  return (ieee & kFloat64Sign) ? ~ieee : ieee ^ kFloat64Sign;
}
inline uint64_t Float64FromKeyBits(uint64_t bits) {
  return (bits & kFloat64Sign) ? bits ^ kFloat64Sign : ~bits;
}

// Key forms in place: 2, 4 or 8 bytes.
inline void PutKeyInt16(int16_t value, char* out) { StoreBigEndian16(Int16KeyBits(value), out); }
inline int16_t GetKeyInt16(const char* in) { return Int16FromKeyBits(LoadBigEndian16(in)); }
inline void PutKeyInt32(int32_t value, char* out) { StoreBigEndian32(Int32KeyBits(value), out); }
inline int32_t GetKeyInt32(const char* in) { return Int32FromKeyBits(LoadBigEndian32(in)); }
inline void PutKeyFloat64(uint64_t ieee, char* out) { StoreBigEndian64(Float64KeyBits(ieee), out); }
inline uint64_t GetKeyFloat64(const char* in) { return Float64FromKeyBits(LoadBigEndian64(in)); }

// Row numbers, which follow the key columns in every index entry and are the keys of a table's
// rows: 4 bytes, big-endian, unsigned, from 1.
inline constexpr std::size_t kRowNumberSize = 4;
inline void PutRowNumber(uint32_t row, char* out) { StoreBigEndian32(row, out); }
inline uint32_t GetRowNumber(const char* in) { return LoadBigEndian32(in); }

}  // namespace lexi

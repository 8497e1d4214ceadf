// The byte forms of one index's entries, worked out once from the table's layout: the key is
// the key columns' order-preserving forms (key_codec.h) followed by the row number; the value is
// the row's remaining columns as they stand in the row image. Key and value together hold the
// whole row, so reads through an index never visit the rows sub-database.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "indexdb/table_store.h"

namespace lexi {

class IndexCodec {
 public:
  IndexCodec() = default;
  // REQUIRES: every entry of `key_columns` is a column position of `layout`.
  IndexCodec(const Layout& layout, const std::vector<int>& key_columns);

  std::size_t key_size() const { return key_size_; }      // including the row number
  std::size_t value_size() const { return value_size_; }  // the remaining columns' bytes
  std::size_t image_size() const { return image_size_; }

  // Writes key_size() bytes.
  void MakeKey(const char* image, uint64_t row, char* key) const;
  std::string Key(const char* image, uint64_t row) const;
  // Writes value_size() bytes.
  void MakeValue(const char* image, char* value) const;
  // Rebuilds the row image from an entry. REQUIRES: key and value of the sizes above.
  // Inline: this runs for every row read through an index.
  void Assemble(const char* key, const char* value, char* image) const {
    // One loop per kind of field, each without a branch on the type.
    for (const Copy& c : copies_) CopySmall(image + c.to, (c.from_value ? value : key) + c.from, c.size);
    for (const Fix& f : int32s_) {
      uint32_t v;
      std::memcpy(&v, key + f.from, 4);
      v = __builtin_bswap32(v) ^ 0x80000000u;
      std::memcpy(image + f.to, &v, 4);
    }
    for (const Fix& f : int16s_) {
      uint16_t v;
      std::memcpy(&v, key + f.from, 2);
      v = static_cast<uint16_t>(__builtin_bswap16(v) ^ 0x8000u);
      std::memcpy(image + f.to, &v, 2);
    }
    for (const Fix& f : float64s_) {
      // Non-negative values had their sign bit set; negative ones had every bit flipped.
      uint64_t v;
      std::memcpy(&v, key + f.from, 8);
      v = __builtin_bswap64(v);
      v = (v & (uint64_t{1} << 63)) ? v ^ (uint64_t{1} << 63) : ~v;
      std::memcpy(image + f.to, &v, 8);
    }
  }

 private:
  // Copies of a few bytes without a library call, in pieces of 8, 4, 2 and 1 bytes that never
  // overlap: the caller reads the image's fields right away, and a read that spans two
  // overlapping writes cannot be forwarded from them and waits for both to reach the cache.
  static void CopySmall(char* to, const char* from, std::size_t n) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    for (; n >= 8; n -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
    if (n & 4) {
      std::memcpy(to, from, 4);
      to += 4;
      from += 4;
    }
    if (n & 2) {
      std::memcpy(to, from, 2);
      to += 2;
      from += 2;
    }
    if (n & 1) *to = *from;
  }

  struct Piece {
    ColumnType type;
    std::size_t offset;  // in the row image
    std::size_t size;
  };
  // Assemble's work, worked out beforehand: bytes copied from the key (text) or the value (the
  // remaining columns), and integers and floats decoded from the key.
  struct Copy {
    bool from_value;
    uint32_t from;  // offset in the key or the value
    uint32_t to;    // offset in the row image
    uint32_t size;
  };
  struct Fix {
    uint32_t from;  // offset in the key
    uint32_t to;    // offset in the row image
  };
  std::vector<Piece> key_;
  std::vector<Piece> rest_;
  std::vector<Copy> copies_;
  std::vector<Fix> int16s_;
  std::vector<Fix> int32s_;
  std::vector<Fix> float64s_;
  std::size_t key_size_ = 0;
  std::size_t value_size_ = 0;
  std::size_t image_size_ = 0;
};

}  // namespace lexi

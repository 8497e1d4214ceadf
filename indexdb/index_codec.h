// The byte forms of one index's entries, worked out once from the table's layout: the key is
// the key columns' order-preserving forms (key_codec.h) followed by the row number; the value is
// the row's remaining columns as they stand in the row image. Key and value together hold the
// whole row, so reads through an index never visit the rows sub-database.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "indexdb/coding.h"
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
    // Fields cut beforehand into moves of 1, 2, 4 or 8 bytes (longer text in one library copy),
    // integers and floats decoded on the way. The common moves are tested in turn rather than
    // by a switch: its jump through a table is predicted worse than a few plain branches.
    for (const Op& op : ops_) {
      const char* from = (op.from_value ? value : key) + op.from;
      char* to = image + op.to;
      if (op.kind == OpKind::kMove8) {
        std::memcpy(to, from, 8);
      } else if (op.kind == OpKind::kMove2) {
        std::memcpy(to, from, 2);
      } else if (op.kind == OpKind::kInt32) {
        const int32_t v = GetKeyInt32(from);
        std::memcpy(to, &v, 4);
      } else if (op.kind == OpKind::kInt16) {
        const int16_t v = GetKeyInt16(from);
        std::memcpy(to, &v, 2);
      } else {
        Other(op, from, to);
      }
    }
  }

 private:
  struct Piece {
    ColumnType type;
    std::size_t offset;  // in the row image
    std::size_t size;
  };
  // One move of Assemble, worked out beforehand: bytes copied from the key (text) or the value
  // (the remaining columns), or an integer or float decoded from the key.
  enum class OpKind : uint8_t { kMove1, kMove2, kMove4, kMove8, kMoveLong, kInt16, kInt32, kFloat64 };
  struct Op {
    OpKind kind;
    bool from_value;
    uint16_t size;  // of a kMoveLong
    uint32_t from;  // offset in the key or the value
    uint32_t to;    // offset in the row image
  };
  // The moves that are rare in index entries.
  static void Other(const Op& op, const char* from, char* to) {
    switch (op.kind) {
      case OpKind::kMove1: *to = *from; break;
      case OpKind::kMove4: std::memcpy(to, from, 4); break;
      case OpKind::kMoveLong: std::memcpy(to, from, op.size); break;
      default: {  // kFloat64
        const uint64_t ieee = GetKeyFloat64(from);
        std::memcpy(to, &ieee, 8);
      }
    }
  }
  void AddMoves(bool from_value, std::size_t from, std::size_t to, std::size_t size);
  std::vector<Piece> key_;
  std::vector<Piece> rest_;
  std::vector<Op> ops_;
  std::size_t key_size_ = 0;
  std::size_t value_size_ = 0;
  std::size_t image_size_ = 0;
};

}  // namespace lexi

// The byte form of one index's entries, worked out once from the table's layout. An entry is the
// key columns' order-preserving forms (key_codec.h), then the row number, then the row's other
// columns as they stand in the row image: it holds the whole row, so reads through an index
// never need the table's own rows, and entries compare (memcmp) in the index's order, equal keys
// by row number. In the file an index is an LMDB sub-database with sorted fixed-size duplicates:
// the first prefix_size() bytes of an entry are the LMDB key, the rest (dup_size() bytes) its
// duplicate, which LMDB packs side by side without a node header of its own.
//
// The prefix is the first key column's form when that is text; for a number it is the number's
// top two bytes, so that rows of small numbers (document numbers, scores) share a few keys and
// their duplicates fill whole pages.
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
  // REQUIRES: every entry of `key_columns` is a column position of `layout`; at least one.
  IndexCodec(const Layout& layout, const std::vector<int>& key_columns);

  std::size_t entry_size() const { return entry_size_; }
  std::size_t prefix_size() const { return prefix_size_; }  // the LMDB key
  std::size_t dup_size() const { return entry_size_ - prefix_size_; }
  // The key columns' forms, which the row number follows.
  std::size_t key_size() const { return key_size_; }
  std::size_t image_size() const { return image_size_; }

  // Writes entry_size() bytes. Inline: this runs for every row inserted, for each index.
  void MakeEntry(const char* image, uint32_t row, char* entry) const {
    for (const Op& op : make_ops_) {
      const char* from = image + op.from;
      char* to = entry + op.to;
      if (op.kind == OpKind::kMove8) {
        std::memcpy(to, from, 8);
      } else if (op.kind == OpKind::kMove2) {
        std::memcpy(to, from, 2);
      } else if (op.kind == OpKind::kInt32) {
        int32_t v;
        std::memcpy(&v, from, 4);
        PutKeyInt32(v, to);
      } else if (op.kind == OpKind::kInt16) {
        int16_t v;
        std::memcpy(&v, from, 2);
        PutKeyInt16(v, to);
      } else {
        OtherMake(op, from, row, to);
      }
    }
  }
  std::string Entry(const char* image, uint32_t row) const;
  uint32_t RowOf(const char* entry) const { return GetRowNumber(entry + key_size_); }

  // Rebuilds the row image from an entry given as its LMDB key and duplicate. REQUIRES: parts of
  // the sizes above. Inline: this runs for every row read through an index.
  void Assemble(const char* prefix, const char* dup, char* image) const {
    // Fields cut beforehand into moves of 1, 2, 4 or 8 bytes (longer text in one library copy),
    // integers and floats decoded on the way. The common moves are tested in turn rather than
    // by a switch: its jump through a table is predicted worse than a few plain branches.
    for (const Op& op : ops_) Apply(op, prefix, dup, image);
  }
  // The same for the columns whose bits are set in `columns` (bit c: column c); the image's other
  // bytes are left as they are.
  void AssembleColumns(const char* prefix, const char* dup, uint64_t columns, char* image) const {
    for (const Op& op : column_ops_) {
      if ((columns >> op.column) & 1) Apply(op, prefix, dup, image);
    }
  }

 private:
  struct Piece {
    ColumnType type;
    std::size_t offset;  // in the row image
    std::size_t size;
    int column;
  };
  // One move of Assemble, worked out beforehand: bytes copied from the entry (text, and the
  // columns outside the key), or an integer or float decoded from its key form. A first key
  // column that the prefix cuts in two (kInt32Split, kFloat64Split) takes its first bytes from
  // the prefix and the rest from the duplicate.
  enum class OpKind : uint8_t {
    kMove1, kMove2, kMove4, kMove8, kMoveLong, kInt16, kInt32, kFloat64, kInt32Split,
    kFloat64Split, kRowNumber
  };
  struct Op {
    OpKind kind;
    bool from_dup;
    uint8_t column;
    uint16_t size;  // of a kMoveLong
    uint32_t from;  // offset in the prefix or the duplicate
    uint32_t to;    // offset in the row image
  };
  void Apply(const Op& op, const char* prefix, const char* dup, char* image) const {
    const char* from = (op.from_dup ? dup : prefix) + op.from;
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
    } else if (op.kind == OpKind::kInt32Split) {
      // A first column of document numbers: the top two bytes in the prefix.
      const uint32_t bits = uint32_t{LoadBigEndian16(prefix)} << 16 | LoadBigEndian16(dup);
      const int32_t v = Int32FromKeyBits(bits);
      std::memcpy(to, &v, 4);
    } else {
      Other(op, prefix, dup, to);
    }
  }
  // The moves that are rare in index entries.
  void Other(const Op& op, const char* prefix, const char* dup, char* to) const;
  // The same for making entries: a MakeEntry op takes `from` in the image and `to` in the whole
  // entry; key columns go into their key forms.
  static void OtherMake(const Op& op, const char* from, uint32_t row, char* to);
  void AddMoves(std::vector<Op>* ops, bool from_dup, int column, std::size_t from, std::size_t to,
                std::size_t size);
  // Adds the moves of the entry's bytes [from, from + size) to the image at `to`.
  void AddEntryMoves(std::vector<Op>* ops, int column, std::size_t from, std::size_t to,
                     std::size_t size);

  std::vector<Piece> key_;
  std::vector<Piece> rest_;
  std::vector<Op> ops_;         // whole rows: neighbouring columns moved as one
  std::vector<Op> column_ops_;  // chosen columns: each column's moves apart
  std::vector<Op> make_ops_;    // from a row image to an entry
  std::size_t key_size_ = 0;
  std::size_t entry_size_ = 0;
  std::size_t prefix_size_ = 0;
  std::size_t image_size_ = 0;
};

}  // namespace lexi

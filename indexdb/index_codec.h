// The byte forms of one index's entries, worked out once from the table's layout: the key is
// the key columns' order-preserving forms (key_codec.h) followed by the row number; the value is
// the row's remaining columns as they stand in the row image. Key and value together hold the
// whole row, so reads through an index never visit the rows sub-database.
#pragma once

#include <cstdint>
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
  void Assemble(const char* key, const char* value, char* image) const;

 private:
  struct Piece {
    ColumnType type;
    std::size_t offset;  // in the row image
    std::size_t size;
  };
  // One step of Assemble: a field taken from the key (decoded) or the value (copied as is),
  // with both offsets worked out beforehand.
  struct Step {
    ColumnType type;
    bool from_value;
    uint32_t from;  // offset in the key or the value
    uint32_t to;    // offset in the row image
    uint32_t size;
  };
  std::vector<Piece> key_;
  std::vector<Piece> rest_;
  std::vector<Step> steps_;
  std::size_t key_size_ = 0;
  std::size_t value_size_ = 0;
  std::size_t image_size_ = 0;
};

}  // namespace lexi

// Index entry byte forms (see index_codec.h).
#include "indexdb/index_codec.h"

#include <algorithm>
#include <cstring>

#include "indexdb/key_codec.h"

namespace lexi {
namespace {

// Integers and floats reach the key as the unsigned big-endian form of their bits with the sign
// flipped (floats: all bits of negatives); these undo and redo that on raw host-order fields.
uint64_t LoadHost(const char* field, std::size_t size) {
  uint16_t v16;
  uint32_t v32;
  uint64_t v64;
  switch (size) {
    case 2: std::memcpy(&v16, field, 2); return v16;
    case 4: std::memcpy(&v32, field, 4); return v32;
    default: std::memcpy(&v64, field, 8); return v64;
  }
}

void StoreHost(uint64_t v, std::size_t size, char* field) {
  uint16_t v16 = static_cast<uint16_t>(v);
  uint32_t v32 = static_cast<uint32_t>(v);
  switch (size) {
    case 2: std::memcpy(field, &v16, 2); break;
    case 4: std::memcpy(field, &v32, 4); break;
    default: std::memcpy(field, &v, 8); break;
  }
}

void StoreBigEndian(uint64_t v, std::size_t size, char* out) {
  switch (size) {
    case 2: StoreHost(__builtin_bswap16(static_cast<uint16_t>(v)), 2, out); break;
    case 4: StoreHost(__builtin_bswap32(static_cast<uint32_t>(v)), 4, out); break;
    default: StoreHost(__builtin_bswap64(v), 8, out); break;
  }
}

uint64_t SignBit(std::size_t size) { return uint64_t{1} << (8 * size - 1); }

uint64_t ToKeyBits(ColumnType type, uint64_t bits, std::size_t size) {
  if (type == ColumnType::kFloat64 && (bits & SignBit(8))) return ~bits;
  return bits ^ SignBit(size);
}

}  // namespace

IndexCodec::IndexCodec(const Layout& layout, const std::vector<int>& key_columns) {
  image_size_ = layout.ImageSize();
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const Column& column = layout.columns[i];
    Piece piece{column.type, layout.Offset(i), KeyColumnSize(column)};
    bool in_key = std::find(key_columns.begin(), key_columns.end(), static_cast<int>(i)) !=
                  key_columns.end();
    if (!in_key) {
      rest_.push_back(piece);
      value_size_ += piece.size;
    }
  }
  for (int c : key_columns) {
    std::size_t i = static_cast<std::size_t>(c);
    key_.push_back({layout.columns[i].type, layout.Offset(i), KeyColumnSize(layout.columns[i])});
    key_size_ += key_.back().size;
  }
  key_size_ += kRowNumberSize;
  std::size_t at = 0;
  for (const Piece& p : key_) {
    auto from = static_cast<uint32_t>(at), to = static_cast<uint32_t>(p.offset);
    switch (p.type) {
      case ColumnType::kText: copies_.push_back({false, from, to, static_cast<uint32_t>(p.size)}); break;
      case ColumnType::kInt16: int16s_.push_back({from, to}); break;
      case ColumnType::kInt32: int32s_.push_back({from, to}); break;
      case ColumnType::kFloat64: float64s_.push_back({from, to}); break;
    }
    at += p.size;
  }
  at = 0;
  for (const Piece& p : rest_) {
    // Columns stored side by side in both the value and the image are copied as one.
    Copy* last = copies_.empty() ? nullptr : &copies_.back();
    if (last != nullptr && last->from_value && last->from + last->size == at &&
        last->to + last->size == p.offset) {
      last->size += static_cast<uint32_t>(p.size);
    } else {
      copies_.push_back({true, static_cast<uint32_t>(at), static_cast<uint32_t>(p.offset),
                         static_cast<uint32_t>(p.size)});
    }
    at += p.size;
  }
}

void IndexCodec::MakeKey(const char* image, uint64_t row, char* key) const {
  for (const Piece& p : key_) {
    if (p.type == ColumnType::kText) {
      std::memcpy(key, image + p.offset, p.size);
    } else {
      uint64_t bits = ToKeyBits(p.type, LoadHost(image + p.offset, p.size), p.size);
      StoreBigEndian(bits, p.size, key);
    }
    key += p.size;
  }
  PutRowNumber(row, key);
}

std::string IndexCodec::Key(const char* image, uint64_t row) const {
  std::string key(key_size_, '\0');
  MakeKey(image, row, key.data());
  return key;
}

void IndexCodec::MakeValue(const char* image, char* value) const {
  for (const Piece& p : rest_) {
    std::memcpy(value, image + p.offset, p.size);
    value += p.size;
  }
}

}  // namespace lexi

// Index entry byte forms (see index_codec.h).
#include "indexdb/index_codec.h"

#include <algorithm>
#include <cstring>

#include "indexdb/coding.h"
#include "indexdb/key_codec.h"

namespace lexi {
namespace {

// Writes the key form of the integer or float row-image field at `field` (host order).
void PutKeyField(ColumnType type, const char* field, char* out) {
  if (type == ColumnType::kFloat64) {
    uint64_t ieee;
    std::memcpy(&ieee, field, 8);
    PutKeyFloat64(ieee, out);
  } else if (type == ColumnType::kInt16) {
    int16_t v;
    std::memcpy(&v, field, 2);
    PutKeyInt16(v, out);
  } else {
    int32_t v;
    std::memcpy(&v, field, 4);
    PutKeyInt32(v, out);
  }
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
      case ColumnType::kText: AddMoves(false, at, p.offset, p.size); break;
      case ColumnType::kInt16: ops_.push_back({OpKind::kInt16, false, 0, from, to}); break;
      case ColumnType::kInt32: ops_.push_back({OpKind::kInt32, false, 0, from, to}); break;
      case ColumnType::kFloat64: ops_.push_back({OpKind::kFloat64, false, 0, from, to}); break;
    }
    at += p.size;
  }
  // The remaining columns: those side by side in both the value and the image move as one.
  at = 0;
  std::size_t run_from = 0, run_to = 0, run_size = 0;
  for (const Piece& p : rest_) {
    if (run_size > 0 && run_from + run_size == at && run_to + run_size == p.offset) {
      run_size += p.size;
    } else {
      if (run_size > 0) AddMoves(true, run_from, run_to, run_size);
      run_from = at;
      run_to = p.offset;
      run_size = p.size;
    }
    at += p.size;
  }
  if (run_size > 0) AddMoves(true, run_from, run_to, run_size);
}

void IndexCodec::AddMoves(bool from_value, std::size_t from, std::size_t to, std::size_t size) {
  // Moves that never overlap: the caller reads the image's fields right away, and a read that
  // spans two overlapping writes cannot take its bytes from them and waits for both.
  if (size > 32) {
    ops_.push_back({OpKind::kMoveLong, from_value, static_cast<uint16_t>(size),
                    static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
    return;
  }
  for (std::size_t width : {8, 4, 2, 1}) {
    while (size >= width) {
      OpKind kind = width == 8 ? OpKind::kMove8 : width == 4 ? OpKind::kMove4
                  : width == 2 ? OpKind::kMove2 : OpKind::kMove1;
      ops_.push_back({kind, from_value, 0, static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
      from += width;
      to += width;
      size -= width;
    }
  }
}

void IndexCodec::MakeKey(const char* image, uint64_t row, char* key) const {
  for (const Piece& p : key_) {
    if (p.type == ColumnType::kText) {
      std::memcpy(key, image + p.offset, p.size);
    } else {
      PutKeyField(p.type, image + p.offset, key);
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

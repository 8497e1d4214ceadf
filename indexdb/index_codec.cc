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

// Bytes of a number's form that go into the LMDB key.
constexpr std::size_t kNumberPrefix = 2;

}  // namespace

IndexCodec::IndexCodec(const Layout& layout, const std::vector<int>& key_columns) {
  image_size_ = layout.ImageSize();
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const Column& column = layout.columns[i];
    Piece piece{column.type, layout.Offset(i), KeyColumnSize(column), static_cast<int>(i)};
    bool in_key = std::find(key_columns.begin(), key_columns.end(), static_cast<int>(i)) !=
                  key_columns.end();
    if (!in_key) rest_.push_back(piece);
  }
  for (int c : key_columns) {
    std::size_t i = static_cast<std::size_t>(c);
    key_.push_back({layout.columns[i].type, layout.Offset(i), KeyColumnSize(layout.columns[i]), c});
    key_size_ += key_.back().size;
  }
  entry_size_ = key_size_ + kRowNumberSize;
  for (const Piece& p : rest_) entry_size_ += p.size;
  const Piece& first = key_.front();
  prefix_size_ = first.type == ColumnType::kText ? first.size : std::min(first.size, kNumberPrefix);

  std::size_t at = 0;
  for (const Piece& p : key_) {
    const bool split = at < prefix_size_ && at + p.size > prefix_size_;
    const bool in_dup = at >= prefix_size_;
    const auto from = static_cast<uint32_t>(in_dup ? at - prefix_size_ : at);
    const auto to = static_cast<uint32_t>(p.offset);
    const auto column = static_cast<uint8_t>(p.column);
    switch (p.type) {
      case ColumnType::kText:
        AddEntryMoves(&ops_, p.column, at, p.offset, p.size);
        break;
      case ColumnType::kInt16:
        ops_.push_back({OpKind::kInt16, in_dup, column, 0, from, to});
        break;
      case ColumnType::kInt32:
        ops_.push_back({split ? OpKind::kInt32Split : OpKind::kInt32, in_dup, column, 0, from, to});
        break;
      case ColumnType::kFloat64:
        ops_.push_back(
            {split ? OpKind::kFloat64Split : OpKind::kFloat64, in_dup, column, 0, from, to});
        break;
    }
    at += p.size;
  }
  at += kRowNumberSize;
  column_ops_ = ops_;
  // The other columns: one move each for reads of chosen columns; for whole rows, those side by
  // side in both the entry and the image move as one.
  std::size_t run_from = 0, run_to = 0, run_size = 0;
  for (const Piece& p : rest_) {
    AddEntryMoves(&column_ops_, p.column, at, p.offset, p.size);
    if (run_size > 0 && run_from + run_size == at && run_to + run_size == p.offset) {
      run_size += p.size;
    } else {
      if (run_size > 0) AddEntryMoves(&ops_, 0, run_from, run_to, run_size);
      run_from = at;
      run_to = p.offset;
      run_size = p.size;
    }
    at += p.size;
  }
  if (run_size > 0) AddEntryMoves(&ops_, 0, run_from, run_to, run_size);

  // Making entries: the key columns into their forms, the row number, the other columns moved
  // as they stand (those side by side in both as one).
  std::size_t out = 0;
  for (const Piece& p : key_) {
    const auto from = static_cast<uint32_t>(p.offset), to = static_cast<uint32_t>(out);
    switch (p.type) {
      case ColumnType::kText: AddMoves(&make_ops_, false, p.column, p.offset, out, p.size); break;
      case ColumnType::kInt16: make_ops_.push_back({OpKind::kInt16, false, 0, 0, from, to}); break;
      case ColumnType::kInt32: make_ops_.push_back({OpKind::kInt32, false, 0, 0, from, to}); break;
      case ColumnType::kFloat64:
        make_ops_.push_back({OpKind::kFloat64, false, 0, 0, from, to});
        break;
    }
    out += p.size;
  }
  make_ops_.push_back({OpKind::kRowNumber, false, 0, 0, 0, static_cast<uint32_t>(out)});
  out += kRowNumberSize;
  run_from = run_to = run_size = 0;
  for (const Piece& p : rest_) {
    if (run_size > 0 && run_from + run_size == p.offset && run_to + run_size == out) {
      run_size += p.size;
    } else {
      if (run_size > 0) AddMoves(&make_ops_, false, 0, run_from, run_to, run_size);
      run_from = p.offset;
      run_to = out;
      run_size = p.size;
    }
    out += p.size;
  }
  if (run_size > 0) AddMoves(&make_ops_, false, 0, run_from, run_to, run_size);
}

void IndexCodec::AddEntryMoves(std::vector<Op>* ops, int column, std::size_t from, std::size_t to,
                               std::size_t size) {
  // Bytes of the entry before the prefix's end come from the prefix, the others from the dup.
  if (from < prefix_size_) {
    const std::size_t head = std::min(size, prefix_size_ - from);
    AddMoves(ops, false, column, from, to, head);
    from += head;
    to += head;
    size -= head;
  }
  if (size > 0) AddMoves(ops, true, column, from - prefix_size_, to, size);
}

void IndexCodec::AddMoves(std::vector<Op>* ops, bool from_dup, int column, std::size_t from,
                          std::size_t to, std::size_t size) {
  // Moves that never overlap: the caller reads the image's fields right away, and a read that
  // spans two overlapping writes cannot take its bytes from them and waits for both.
  const auto c = static_cast<uint8_t>(column);
  if (size > 32) {
    ops->push_back({OpKind::kMoveLong, from_dup, c, static_cast<uint16_t>(size),
                    static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
    return;
  }
  for (std::size_t width : {8, 4, 2, 1}) {
    while (size >= width) {
      OpKind kind = width == 8 ? OpKind::kMove8 : width == 4 ? OpKind::kMove4
                  : width == 2 ? OpKind::kMove2 : OpKind::kMove1;
      ops->push_back({kind, from_dup, c, 0, static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
      from += width;
      to += width;
      size -= width;
    }
  }
}

void IndexCodec::Other(const Op& op, const char* prefix, const char* dup, char* to) const {
  const char* from = (op.from_dup ? dup : prefix) + op.from;
  switch (op.kind) {
    case OpKind::kMove1: *to = *from; break;
    case OpKind::kMove4: std::memcpy(to, from, 4); break;
    case OpKind::kMoveLong: std::memcpy(to, from, op.size); break;
    case OpKind::kFloat64: {
      const uint64_t ieee = GetKeyFloat64(from);
      std::memcpy(to, &ieee, 8);
      break;
    }
    default: {  // the first key column, cut by the prefix: its form gathered from both parts
      const std::size_t size = op.kind == OpKind::kInt32Split ? 4 : 8;
      char form[8];
      std::memcpy(form, prefix, prefix_size_);
      std::memcpy(form + prefix_size_, dup, size - prefix_size_);
      if (op.kind == OpKind::kInt32Split) {
        const int32_t v = GetKeyInt32(form);
        std::memcpy(to, &v, 4);
      } else {
        const uint64_t ieee = GetKeyFloat64(form);
        std::memcpy(to, &ieee, 8);
      }
    }
  }
}

void IndexCodec::OtherMake(const Op& op, const char* from, uint32_t row, char* to) {
  switch (op.kind) {
    case OpKind::kMove1: *to = *from; break;
    case OpKind::kMove4: std::memcpy(to, from, 4); break;
    case OpKind::kMoveLong: std::memcpy(to, from, op.size); break;
    case OpKind::kRowNumber: PutRowNumber(row, to); break;
    default: PutKeyField(ColumnType::kFloat64, from, to);  // kFloat64
  }
}

std::string IndexCodec::Entry(const char* image, uint32_t row) const {
  std::string entry(entry_size_, '\0');
  MakeEntry(image, row, entry.data());
  return entry;
}

}  // namespace lexi

// Key byte forms (see key_codec.h).
#include "indexdb/key_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace lexi {
namespace {

void AppendBigEndian(uint64_t value, int bytes, std::string* key) {
  for (int i = bytes - 1; i >= 0; --i) key->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendInt(ColumnType type, int64_t value, std::string* key) {
  if (type == ColumnType::kInt16) {
    AppendBigEndian(static_cast<uint16_t>(value) ^ 0x8000u, 2, key);
  } else {
    AppendBigEndian(static_cast<uint32_t>(value) ^ 0x80000000u, 4, key);
  }
}

// IEEE doubles order as sign-magnitude; flipping all bits of negatives and the sign bit of
// the others makes the unsigned big-endian order the numeric order.
void AppendDouble(double value, std::string* key) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits ^ 0x8000000000000000ull;
  AppendBigEndian(bits, 8, key);
}

}  // namespace

std::size_t KeyColumnSize(const Column& column) {
  switch (column.type) {
    case ColumnType::kInt16: return 2;
    case ColumnType::kInt32: return 4;
    case ColumnType::kFloat64: return 8;
    case ColumnType::kText: return static_cast<std::size_t>(column.width);
  }
  return 0;
}

Status AppendKeyValue(const Column& column, const KeyValue& value, std::string* key) {
  if (column.type == ColumnType::kText) {
    const std::string* text = std::get_if<std::string>(&value);
    if (text == nullptr) return Status::Error("column " + column.name + " takes a text value");
    std::size_t width = static_cast<std::size_t>(column.width);
    std::size_t n = std::min(width, text->size());
    key->append(*text, 0, n);
    key->append(width - n, ' ');
    return Status::Ok();
  }
  const int64_t* number = std::get_if<int64_t>(&value);
  if (number == nullptr) return Status::Error("column " + column.name + " takes a number");
  if (column.type == ColumnType::kFloat64) {
    AppendDouble(static_cast<double>(*number), key);
    return Status::Ok();
  }
  int64_t low = column.type == ColumnType::kInt16 ? std::numeric_limits<int16_t>::min()
                                                  : std::numeric_limits<int32_t>::min();
  int64_t high = column.type == ColumnType::kInt16 ? std::numeric_limits<int16_t>::max()
                                                   : std::numeric_limits<int32_t>::max();
  if (*number < low || *number > high) {
    return Status::Error("value " + std::to_string(*number) + " is out of range for column " +
                         column.name);
  }
  AppendInt(column.type, *number, key);
  return Status::Ok();
}

void AppendRowNumber(uint64_t row, std::string* key) { AppendBigEndian(row, 8, key); }

void PutRowNumber(uint64_t row, char* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((row >> (8 * (7 - i))) & 0xFF);
}

uint64_t GetRowNumber(const char* in) {
  uint64_t row = 0;
  for (int i = 0; i < 8; ++i) row = (row << 8) | static_cast<unsigned char>(in[i]);
  return row;
}

}  // namespace lexi

// Key byte forms (see key_codec.h).
#include "indexdb/key_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "indexdb/coding.h"

namespace lexi {

// Turns seek values into the fixed-width bytes that a column takes in a key. KeyColumnSize gives
// that width, and AppendKeyValue either appends just as many bytes or fails with the key
// unchanged, so values can be appended column after column.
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
    // With a width of 5, "ab" gets three blanks after it and "abcdefg" is cut to "abcde".
    std::size_t n = std::min(width, text->size());
    key->append(*text, 0, n);
    key->append(width - n, ' ');
    return Status::Ok();
  }
  const int64_t* number = std::get_if<int64_t>(&value);
  if (number == nullptr) return Status::Error("column " + column.name + " takes a number");
  char form[8];
  if (column.type == ColumnType::kFloat64) {
    // The number arrives as an integer; beyond 2^53 the conversion to double may round it.
    PutKeyFloat64(std::bit_cast<uint64_t>(static_cast<double>(*number)), form);
    key->append(form, 8);
    return Status::Ok();
  }
  int64_t low = column.type == ColumnType::kInt16 ? std::numeric_limits<int16_t>::min()
                                                  : std::numeric_limits<int32_t>::min();
  int64_t high = column.type == ColumnType::kInt16 ? std::numeric_limits<int16_t>::max()
                                                   : std::numeric_limits<int32_t>::max();
  // Tested before the narrowing casts below, which would change the value: 40000 as an int16_t
  // would become -25536 and take another place in the key order.
  if (*number < low || *number > high) {
    return Status::Error("value " + std::to_string(*number) + " is out of range for column " +
                         column.name);
  }
  if (column.type == ColumnType::kInt16) {
    PutKeyInt16(static_cast<int16_t>(*number), form);
    key->append(form, 2);
  } else {
    PutKeyInt32(static_cast<int32_t>(*number), form);
    key->append(form, 4);
  }
  return Status::Ok();
}

}  // namespace lexi

// Order-preserving byte forms of key columns: comparing the bytes with memcmp gives the store's
// key order. Integers and floats take their key forms (coding.h); text is its column's width of
// bytes, blank-padded, compared by unsigned byte.
// The index key is the key columns' forms followed by the 8-byte big-endian row number
// (index_codec.h builds it from a row image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/status.h"
#include "indexdb/coding.h"
#include "indexdb/table_store.h"

namespace lexi {

// Bytes taken by `column` inside a key.
std::size_t KeyColumnSize(const Column& column);

// Appends the key form of a seek value; an unpadded text is padded, a longer one cut. Fails on
// a value of the wrong kind or an integer out of the column's range.
Status AppendKeyValue(const Column& column, const KeyValue& value, std::string* key);

}  // namespace lexi

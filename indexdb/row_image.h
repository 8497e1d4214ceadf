// Column makers and the sequential packing of a row image (columns one after the other, without
// gaps, integers and floats in host byte order, text as its fixed bytes), for the tables whose
// rows a program keeps as a struct: FileInfo and WordRec, and the searcher's temporary tables.
#pragma once

#include <cstddef>
#include <cstring>

#include "indexdb/schema.h"
#include "indexdb/table_store.h"

namespace lexi {

inline Column Int16Column(const char* name) { return Column{name, ColumnType::kInt16, 0}; }
inline Column Int32Column(const char* name) { return Column{name, ColumnType::kInt32, 0}; }
inline Column Float64Column(const char* name) { return Column{name, ColumnType::kFloat64, 0}; }
inline Column TextColumn(const char* name, int width) {
  return Column{name, ColumnType::kText, width};
}

class RowWriter {
 public:
  explicit RowWriter(char* out) : out_(out) {}
  template <typename T>
  void Int(T v) {
    std::memcpy(out_, &v, sizeof v);
    out_ += sizeof v;
  }
  template <std::size_t N>
  void Text(const FixedText<N>& t) {
    std::memcpy(out_, t.bytes.data(), N);
    out_ += N;
  }

 private:
  char* out_;
};

class RowReader {
 public:
  explicit RowReader(const char* in) : in_(in) {}
  template <typename T>
  void Int(T* v) {
    std::memcpy(v, in_, sizeof *v);
    in_ += sizeof *v;
  }
  template <std::size_t N>
  void Text(FixedText<N>* t) {
    std::memcpy(t->bytes.data(), in_, N);
    in_ += N;
  }

 private:
  const char* in_;
};

}  // namespace lexi

// Layout arithmetic: column sizes and offsets of the packed row image.
#include "indexdb/table_store.h"

namespace lexi {
namespace {

// Works out where columns lie in a packed row image: they stand in order without padding, so an
// offset is the sum of the sizes before it.
std::size_t ColumnSize(const Column& column) {
  switch (column.type) {
    case ColumnType::kInt16: return 2;
    case ColumnType::kInt32: return 4;
    case ColumnType::kFloat64: return 8;
    case ColumnType::kText: return column.width > 0 ? static_cast<std::size_t>(column.width) : 0;
  }
  return 0;
}

}  // namespace

std::size_t Layout::ImageSize() const { return Offset(columns.size()); }

std::size_t Layout::Offset(std::size_t column) const {
  std::size_t offset = 0;
  // For int16, int32 and float64 columns, Offset(2) is 6 and ImageSize, which passes the column
  // count, is 14.
  for (std::size_t i = 0; i < column && i < columns.size(); ++i) offset += ColumnSize(columns[i]);
  return offset;
}

int Layout::Find(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace lexi

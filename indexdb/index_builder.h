// Sorted bulk load of a new index over the rows already in a table: the keys (with the row
// images that the index carries as values) are gathered, sorted in memory and appended in order,
// which fills every B-tree page once. When they exceed the store's sort budget they are sorted in
// runs written to unlinked temporary files in its scratch directory and merged from there.
#pragma once

#include <cstddef>

#include "common/base/status.h"
#include "indexdb/db_file.h"

namespace lexi {

// Fills `index` (REQUIRES: empty) from `table`'s rows. The file's sort_budget bounds the bytes of
// keys, row images and sort entries held in memory at once.
Status BuildIndex(DbFile* file, const TableDef& table, const IndexDef& index);

}  // namespace lexi

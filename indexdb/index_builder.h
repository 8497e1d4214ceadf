// Sorted bulk load of a new index over the rows already in a table: their entries are gathered,
// sorted and appended in order (index_writer.h), which fills every B-tree page once. Entries
// beyond the store's sort budget are sorted in runs written to unlinked temporary files in its
// scratch directory and merged from there. The rows are read from the table's rows, or, for a
// table kept in its indexes, from another index.
#pragma once

#include <cstddef>

#include "common/base/status.h"
#include "indexdb/db_file.h"

namespace lexi {

// Fills `index` (REQUIRES: empty, and not yet one of `table`'s indexes when the table's rows are
// not kept) from `table`'s rows.
Status BuildIndex(DbFile* file, TableDef* table, IndexDef* index);

// Makes the insertion-order view (insertion_view.h) of `table`, whose rows are kept only in its
// indexes, unless it has one.
Status BuildInsertionView(DbFile* file, TableDef* table);

}  // namespace lexi

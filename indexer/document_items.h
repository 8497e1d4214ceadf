// The FileInfo rows of the document being indexed: each item read is inserted, a known document
// that is not read again is written back, and the old rows of one read again are removed. Every
// row written is shown on screen line 8 and, with /DEBUG, traced in five lines. Used by the
// document reader.
#pragma once

#include <cstdint>

#include "common/base/status.h"
#include "indexdb/schema.h"
#include "indexer/run_state.h"

namespace lexi {

// Ends the current item of a document being read: flushes its words, inserts `row` (whose
// SplitLine2 and WordCt the caller has set) with this run's generation, shows and traces it.
// With `last` false the next item follows: state.split_counter and row.SplitItem go up by one.
Status FinishItem(RunState& state, FileInfoRow& row, bool last);

// Writes a known document that is not read again back with this run's generation: `row`, the
// row found by name and current in state.file_info (ByName), and, for a split document, the
// generation and area of every other item; then shows and traces `row`.
Status WriteBackDocument(RunState& state, FileInfoRow& row);

// Removes every FileInfo row of `doc_num` (through ByDoc), leaving ByName current again.
Status DeleteDocRows(RunState& state, int32_t doc_num);

}  // namespace lexi

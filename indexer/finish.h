// Index finishing and installation: turns the work tables of a run into the finished database
// (word indexes, duplicate removal, /UPDATE removals or stamping, the sentinel row), writes the
// listing file and the summary, packs with /PACK and installs the result under the core name.
#pragma once

#include "common/base/status.h"
#include "indexer/run_state.h"

namespace lexi {

// Finishes the run held in `state`. When the run indexed nothing, prints "No records." and sets
// state.stop to kEnd; on Esc during the long phases sets it to kEscape; either way it returns Ok
// without installing. Returns the Status of a store or installation failure; the installed
// database is then left as it was.
Status FinishDatabase(RunState& state);

}  // namespace lexi

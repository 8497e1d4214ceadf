// Index finishing and installation: turns the work tables of a run into the finished database
// (word indexes, duplicate removal, /UPDATE removals or stamping, the sentinel row), writes the
// listing file (under its work name) and the summary, packs with /PACK and installs the result
// under the core name, the listing beside it.
#pragma once

#include <string>
#include <string_view>

#include "common/base/status.h"
#include "indexer/run_state.h"

namespace lexi {

// The listing file's work name, core name + ".PRW": the new listing is written there and takes
// the listing's name (core name + ".PRN") just after the database is installed.
std::string ListingWorkName(std::string_view core);

// Finishes the run held in `state`. When the run indexed nothing, prints "No records." and
// returns kEnd; on Esc during the long phases returns kEscape; either way nothing is installed.
// Returns a store or installation failure; the installed database is then left as it was.
RunOutcome FinishDatabase(RunState& state);

}  // namespace lexi

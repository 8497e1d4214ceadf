// What a table store is given when it is made, and what it counts. StoreOptions is a plain
// struct of defaults that callers change field by field; the store keeps its own copy, and every
// file it opens follows it. Nothing here is process-wide: two stores may run with different
// options side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "indexdb/store_faults.h"

namespace lexi {

struct StoreOptions {
  // The host directory where an index build whose keys exceed sort_budget keeps its sorted runs,
  // as unlinked temporary files. The store has no rule of its own for it: the programs pass
  // their temporary directory. Empty: an index build that would have to spill fails.
  std::string scratch_dir;
  // Bytes of keys, row images and sort entries that CreateIndex holds in memory at once.
  std::size_t sort_budget = std::size_t{256} << 20;

  // When a write transaction is committed before its file closes, and how much map it may need
  // (db_file.h). The headroom must exceed what one transaction can dirty within the two commit
  // thresholds.
  std::size_t map_headroom = std::size_t{1} << 30;          // map kept free after a commit
  std::size_t commit_scattered_writes = 20000;              // entries put or deleted at random
  std::size_t commit_append_bytes = std::size_t{64} << 20;  // bytes appended in key order
  // The process's resident size above which the files' mapped pages leave it (db_file.h).
  std::size_t resident_limit = std::size_t{384} << 20;

  // Faults to inject, for tests; not owned, and must outlive the store. Null: none.
  StoreFaults* faults = nullptr;
};

// What the store's speed machinery has done since the store was made, for tests that rely on it
// having run.
struct StoreStats {
  uint64_t threshold_commits = 0;  // write transactions committed on reaching a threshold
  uint64_t map_growths = 0;        // maps grown after such a commit
  uint64_t page_releases = 0;      // times a file's mapped pages were dropped from the process
  uint64_t runs_spilled = 0;       // sorted runs of index builds written to the scratch directory
};

}  // namespace lexi

// How the indexer gathers a new database's word rows (word_runs.h); part of its run state. A
// header of its own, so that the run state does not bring the sort's declarations along.
#pragma once

#include <cstddef>
#include <string>

namespace lexi {

struct WordRunsOptions {
  // In runs (the program's way), or in the work table, which tests can then read.
  bool enabled = true;
  std::size_t memory_budget = std::size_t{32} << 20;  // bytes of full runs kept in memory
  // Rows of one run: runs are sorted on a worker as they fill, so that only the last, small one
  // waits to be sorted when the merge begins.
  std::size_t batch_rows = std::size_t{1} << 18;
  std::string scratch_dir;  // host directory of the spilled runs' files: the temporary directory
};

}  // namespace lexi

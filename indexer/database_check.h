// Structural check of an index database: every table is read in insertion order and through
// each of its indexes, and each index must yield exactly the rows of its table, in key order.
// A finished database must also meet the invariants of its kind: one sentinel row carrying at
// least the highest DocNum, no two word rows with one key, every word row belonging to a
// FileInfo row, one run generation. Rows are compared by count and by the sum of their
// checksums, so the check streams: its memory is that of the FileInfo keys alone.
//
// A damaged file can make a read of the mapped database fault, which ends the process
// (indexdb/fault_guard.h); CheckDatabaseApart runs the check in a child process instead, so
// that such an end is only the check's outcome.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/status.h"

namespace lexi {

enum class CheckLevel {
  kStructure,  // readable, and every index holds exactly its table's rows in key order
  kFinished,   // also the invariants of a database a run installed
};

struct DatabaseFacts {
  int generation = -1;  // the Processed value of the FileInfo rows; -1 without rows
  int64_t files = 0;    // FileInfo rows
  int64_t words = 0;    // WordRec rows, the sentinel included
  int32_t highest = 0;  // the sentinel's DocNum (kFinished)
};

// Checks the database at host path `host_path`, opened read-only. The error names the file and
// says what is wrong. `facts` may be null.
Status CheckDatabase(const std::string& host_path, CheckLevel level, DatabaseFacts* facts);

// As CheckDatabase, in a child process: a check that the damage makes fault (or end in any
// other way) is an error as well. Main thread only; no table of the file may be open here.
Status CheckDatabaseApart(const std::string& host_path, CheckLevel level);

}  // namespace lexi

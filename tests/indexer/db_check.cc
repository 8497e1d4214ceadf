// db_check: reads an installed index database end to end and checks it (indexer/database_check.h
// at the level of a finished database): every index yields exactly the rows of its table, in key
// order; one sentinel row carrying at least the highest DocNum, no duplicate word keys, every
// word row belonging to a FileInfo row, one run generation. Prints "generation G files F words W
// highest H" and exits 0, or prints what is wrong and exits 1. Used by the crash soak and the
// tmux tests.
#include <cstdio>

#include "indexer/database_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: db_check DATABASE\n");
    return 2;
  }
  lexi::DatabaseFacts facts;
  const lexi::Status status = lexi::CheckDatabase(argv[1], lexi::CheckLevel::kFinished, &facts);
  if (!status.ok()) {
    std::printf("db_check: %s\n", status.message().c_str());
    return 1;
  }
  std::printf("generation %d files %lld words %lld highest %d\n", facts.generation,
              static_cast<long long>(facts.files), static_cast<long long>(facts.words),
              facts.highest);
  return 0;
}

// Fault injection counters (see store_faults.h).
#include "indexdb/store_faults.h"

namespace lexi {
namespace {

constexpr int kKinds = 4;
int countdown[kKinds] = {0, 0, 0, 0};

}  // namespace

void StoreFaults::FailAt(Kind kind, int n) { countdown[static_cast<int>(kind)] = n > 0 ? n : 0; }

void StoreFaults::Clear() {
  for (int& c : countdown) c = 0;
}

bool StoreFaults::ShouldFail(Kind kind) {
  int& c = countdown[static_cast<int>(kind)];
  if (c == 0) return false;
  return --c == 0;
}

}  // namespace lexi

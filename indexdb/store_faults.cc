// Fault injection counters (see store_faults.h).
#include "indexdb/store_faults.h"

namespace lexi {

// Keeps one atomic countdown per kind of operation: FailAt sets it, ShouldFail lowers it while
// above zero and returns true on the step from 1 to 0, so FailAt(kind, 3) fails the third call.
void StoreFaults::FailAt(Kind kind, int n) {
  countdown_[static_cast<std::size_t>(kind)].store(n > 0 ? n : 0);
}

void StoreFaults::Clear() {
  for (std::atomic<int>& c : countdown_) c.store(0);
}

bool StoreFaults::ShouldFail(Kind kind) {
  std::atomic<int>& c = countdown_[static_cast<std::size_t>(kind)];
  int left = c.load();
  while (left > 0 && !c.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

bool StoreFaults::Armed(Kind kind) const {
  return countdown_[static_cast<std::size_t>(kind)].load() > 0;
}

}  // namespace lexi

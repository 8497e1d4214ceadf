// Fault injection for tests of crash safety. A store whose options name a StoreFaults object asks
// it before each write (row insert, update or delete, and each entry an index build appends),
// commit, sync and rename; the n-th of a kind after FailAt fails with an error Status, as a real
// failure would, and nothing of that operation is done. The caller owns the object and keeps it
// for the store's life. The counters are atomic: one object may serve stores on several threads.
#pragma once

#include <array>
#include <atomic>

namespace lexi {

class StoreFaults {
 public:
  enum class Kind { kWrite, kCommit, kSync, kRename };
  // The n-th operation of `kind` from now on (n >= 1) fails; n <= 0 clears that kind.
  void FailAt(Kind kind, int n);
  void Clear();  // no injected failures
  // Called by the store before each operation of `kind`; true when this one must fail.
  bool ShouldFail(Kind kind);
  // True while the failure of `kind` that FailAt asked for has not come: a test that saw its
  // run succeed learns from this whether the run had that many operations of the kind.
  bool Armed(Kind kind) const;

 private:
  std::array<std::atomic<int>, 4> countdown_{};  // operations left before the failing one
};

}  // namespace lexi

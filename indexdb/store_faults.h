// Fault injection for tests of crash safety: the store can be told to fail the n-th write
// (row insert, update, delete or index build), commit, sync or rename. Counting starts when
// FailAt is called; a failed operation returns an error Status as a real failure would.
#pragma once

namespace lexi {

class StoreFaults {
 public:
  enum class Kind { kWrite, kCommit, kSync, kRename };
  // The n-th operation of `kind` from now on (n >= 1) fails; n <= 0 clears that kind.
  static void FailAt(Kind kind, int n);
  static void Clear();  // no injected failures
  // Called by the store before each operation of `kind`; true when this one must fail.
  static bool ShouldFail(Kind kind);
};

}  // namespace lexi

// The signal cleanup list: fixed storage, so a handler touches nothing that may be mid-update.
#include "common/base/signal_cleanup.h"

#include <atomic>

namespace lexi {
namespace {

constexpr int kMaxSignalCleanups = 32;

void (*g_signal_cleanups[kMaxSignalCleanups])();
std::atomic<int> g_signal_cleanup_count{0};
// Always lock-free, so a handler may set it; a second caller (another thread's fault, say) finds it
// set and leaves the list to the first.
std::atomic_flag g_signal_cleanups_done;  // clear at start

}  // namespace

void AddSignalCleanup(void (*cleanup)()) {
  if (cleanup == nullptr) return;
  int count = g_signal_cleanup_count.load();
  for (int i = 0; i < count; ++i) {
    if (g_signal_cleanups[i] == cleanup) return;
  }
  if (count >= kMaxSignalCleanups) return;
  g_signal_cleanups[count] = cleanup;
  g_signal_cleanup_count.store(count + 1);
}

void RunSignalCleanups() {
  if (g_signal_cleanups_done.test_and_set()) return;
  for (int i = g_signal_cleanup_count.load() - 1; i >= 0; --i) g_signal_cleanups[i]();
}

}  // namespace lexi

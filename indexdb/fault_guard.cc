// SIGSEGV/SIGBUS handling for mapped databases (see fault_guard.h). The registry is a fixed
// array of atomics so the handler reads it without locks or allocation.
#include "indexdb/fault_guard.h"

#include "common/base/signal_cleanup.h"

#include <dlfcn.h>
#include <lmdb.h>
#include <signal.h>
#include <ucontext.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace lexi {

std::atomic<int> active_mapping_slot{-1};

namespace {

constexpr int kSlots = 32;
constexpr std::size_t kPathMax = 1024;

struct Slot {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  char path[kPathMax];
};

Slot slots[kSlots];
std::mutex registry_mutex;
bool installed = false;
uintptr_t lmdb_code_start = 0;  // the LMDB library's mapped range, code included
uintptr_t lmdb_code_end = 0;
struct sigaction previous_segv;
struct sigaction previous_bus;

void WriteAll(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

uintptr_t FaultingInstruction(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

void OnFault(int sig, siginfo_t* info, void* context) {
  uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    uintptr_t start = slot.start.load(std::memory_order_acquire);
    uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (start != 0 && address >= start && address < end) EndForDamagedFile(slot.path);
  }
  uintptr_t pc = FaultingInstruction(context);
  int active = active_mapping_slot.load(std::memory_order_acquire);
  if (pc != 0 && pc >= lmdb_code_start && pc < lmdb_code_end && active >= 0 &&
      slots[active].start.load(std::memory_order_acquire) != 0) {
    EndForDamagedFile(slots[active].path);
  }
  // Not ours: hand the fault to whoever handled it before, or let it take its default course
  // when the faulting instruction runs again.
  const struct sigaction& prev = sig == SIGBUS ? previous_bus : previous_segv;
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction != nullptr) {
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
    prev.sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);
}

// The extent of all mappings of the file that holds LMDB's code.
void FindLmdbCode() {
  Dl_info dl;
  if (dladdr(reinterpret_cast<void*>(&mdb_cursor_get), &dl) == 0 || dl.dli_fname == nullptr) return;
  std::string library = dl.dli_fname;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  uintptr_t from_min = 0, to_max = 0;
  uintptr_t code = reinterpret_cast<uintptr_t>(&mdb_cursor_get);
  bool found = false;
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) != 2) continue;
    std::size_t slash = line.find('/');
    bool same_file = slash != std::string::npos && line.substr(slash) == library;
    bool holds_code = code >= from && code < to;
    if (!same_file && !holds_code) continue;
    if (!found || from < from_min) from_min = static_cast<uintptr_t>(from);
    if (!found || to > to_max) to_max = static_cast<uintptr_t>(to);
    found = true;
  }
  if (found) {
    lmdb_code_start = from_min;
    lmdb_code_end = to_max;
  }
}

void Install() {
  FindLmdbCode();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &previous_segv);
  sigaction(SIGBUS, &action, &previous_bus);
}

}  // namespace

[[noreturn]] void EndForDamagedFile(const char* path) {
  WriteAll("\r\nDatabase ");
  WriteAll(path);
  WriteAll(" : file is damaged\r\n");
  RunSignalCleanups();  // restores the terminal, removes private temporary files
  _exit(1);
}

int RegisterMapping(const void* start, std::size_t size, const std::string& path) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  if (!installed) {
    Install();
    installed = true;
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.start.load() != 0) continue;
    std::size_t n = path.size() < kPathMax - 1 ? path.size() : kPathMax - 1;
    std::memcpy(slot.path, path.data(), n);
    slot.path[n] = '\0';
    uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    slot.end.store(begin + size, std::memory_order_release);
    slot.start.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

bool FindFileMapping(const std::string& path, const void** start, std::size_t* size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0, offset = 0, inode = 0;
    unsigned major_dev = 0, minor_dev = 0;
    char perms[8] = {0};
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %x:%x %llu", &from, &to, perms, &offset,
                    &major_dev, &minor_dev, &inode) != 7) {
      continue;
    }
    if (inode == st.st_ino && major_dev == major(st.st_dev) && minor_dev == minor(st.st_dev)) {
      *start = reinterpret_cast<const void*>(static_cast<uintptr_t>(from));
      *size = static_cast<std::size_t>(to - from);
      return true;
    }
  }
  return false;
}


void UnregisterMapping(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  std::lock_guard<std::mutex> lock(registry_mutex);
  slots[slot].start.store(0, std::memory_order_release);
  slots[slot].end.store(0, std::memory_order_release);
}

}  // namespace lexi

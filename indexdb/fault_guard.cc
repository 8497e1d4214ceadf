// SIGSEGV/SIGBUS handling for mapped databases (see fault_guard.h). The registry is a fixed
// array of atomics so the handler reads it without locks or allocation.
#include "indexdb/fault_guard.h"

#include <fcntl.h>
#include <link.h>
#include <lmdb.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/base/signal_cleanup.h"

namespace lexi {

// Ends the process with a message and exit code 1 when reading a mapped database faults.
// RegisterMapping publishes an address range and path in `slots` under `registry_mutex` and
// installs OnFault on first use. OnFault compares the fault address with the slots and then the
// faulting instruction with LMDB's code, where `active_mapping_slot` (-1 for none) picks the path
// to report. Either match goes to EndForDamagedFile; other faults pass to the earlier handler.
// FindFileMapping recovers a file's address range from the process's mapping list.
std::atomic<int> active_mapping_slot{-1};

namespace {

constexpr int kSlots = 32;
constexpr std::size_t kPathMax = 1024;

// A zero `start` marks a free slot. `path` is written only while `start` is zero, so a handler
// that sees a nonzero `start` finds the path complete.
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

// Uses only write(), since it runs inside a signal handler. Short writes continue from where they
// stopped; an error or a zero result abandons the rest of the text.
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
  // Zero makes OnFault skip the instruction test, leaving only the address test on other
  // processors.
  return 0;
#endif
}

void OnFault(int sig, siginfo_t* info, void* context) {
  uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    uintptr_t start = slot.start.load(std::memory_order_acquire);
    uintptr_t end = slot.end.load(std::memory_order_acquire);
    // The range is half-open: start 0x1000 and end 0x3000 match 0x2fff but not 0x3000. The call
    // does not return.
    if (start != 0 && address >= start && address < end) EndForDamagedFile(slot.path);
  }
  uintptr_t pc = FaultingInstruction(context);
  int active = active_mapping_slot.load(std::memory_order_acquire);
  // `active` indexes `slots` directly, so it must be -1 or a number RegisterMapping returned. The
  // nonzero `start` check skips a slot that has since been unregistered.
  if (pc != 0 && pc >= lmdb_code_start && pc < lmdb_code_end && active >= 0 &&
      slots[active].start.load(std::memory_order_acquire) != 0) {
    EndForDamagedFile(slots[active].path);
  }
  // Not ours: hand the fault to whoever handled it before, or let it take its default course
  // when the faulting instruction runs again.
  const struct sigaction& prev = sig == SIGBUS ? previous_bus : previous_segv;
  // The two handler forms take different arguments; SA_SIGINFO tells which one was installed.
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction != nullptr) {
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
    prev.sa_handler(sig);
    return;
  }
  // An ignored signal also ends up here: returning without the reset would rerun the same
  // instruction and enter OnFault again without end.
  signal(sig, SIG_DFL);
}

// The extent of the LMDB library's loaded segments (code and data), from the dynamic linker's
// list of loaded objects: no reading of /proc.
void FindLmdbCode() {
  // Any function of the library would do: its address identifies the loaded object that contains
  // it.
  const uintptr_t code = reinterpret_cast<uintptr_t>(&mdb_cursor_get);
  struct Found {
    uintptr_t code;
    uintptr_t from = 0;
    uintptr_t to = 0;
  } found{code};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, std::size_t, void* data) {
        auto* f = static_cast<Found*>(data);
        uintptr_t from = UINTPTR_MAX, to = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          from = std::min(from, start);
          to = std::max(to, static_cast<uintptr_t>(start + ph.p_memsz));
        }
        // Zero continues with the next object and nonzero stops the walk. An object without
        // loadable segments keeps `from` at UINTPTR_MAX and is passed over.
        if (f->code < from || f->code >= to) return 0;
        f->from = from;
        f->to = to;
        return 1;
      },
      &found);
  // Without a match both bounds stay zero, an empty range that no instruction falls in.
  if (found.to != 0) {
    lmdb_code_start = found.from;
    lmdb_code_end = found.to;
  }
}

void Install() {
  // Done before the handlers go in, so OnFault has the range ready and need not walk the loaded
  // objects itself.
  FindLmdbCode();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFault;
  // SA_NODEFER leaves the signal unblocked while OnFault runs, so a fault inside a chained handler
  // enters OnFault again.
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
  // _exit skips atexit handlers and stdio flushing, which are not async-signal-safe.
  _exit(1);
}

int RegisterMapping(const void* start, std::size_t size, const std::string& path) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  // Must happen once only: a second Install would save OnFault as its own previous handler, and a
  // foreign fault would then call it endlessly.
  if (!installed) {
    Install();
    installed = true;
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.start.load() != 0) continue;
    // Longer paths are cut to 1023 bytes, leaving room for the terminator.
    std::size_t n = path.size() < kPathMax - 1 ? path.size() : kPathMax - 1;
    std::memcpy(slot.path, path.data(), n);
    slot.path[n] = '\0';
    uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    // `start` is stored last because it makes the slot visible to OnFault; path and end must
    // already be in place.
    slot.end.store(begin + size, std::memory_order_release);
    slot.start.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

namespace {

// Reads a hexadecimal or decimal number at *p, moving past it.
uint64_t TakeNumber(const char** p, const char* end, int base) {
  // Stops at the first character that is no digit of `base`, leaving *p on it. "1a-" in base 16
  // gives 1, then 1*16+10 = 26, and stops at '-'. No digits give 0.
  uint64_t value = 0;
  for (; *p < end; ++*p) {
    const char c = **p;
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return value;
}

void SkipSpaces(const char** p, const char* end) {
  while (*p < end && **p == ' ') ++*p;
}

}  // namespace

bool FindFileMapping(const std::string& path, const void** start, std::size_t* size) {
  struct stat st;
  // Device and inode identify the file, so another spelling of the path or a symbolic link still
  // matches.
  if (stat(path.c_str(), &st) != 0) return false;
  // The whole list in a few reads, each line taken apart in place: "from-to perms offset
  // major:minor inode path".
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Collected whole before parsing, because a line may straddle two reads.
  std::string text;
  char buffer[16384];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* line_end = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (line_end == nullptr) line_end = end;
    const char* q = p;
    const uint64_t from = TakeNumber(&q, line_end, 16);
    if (q < line_end && *q == '-') ++q;
    const uint64_t to = TakeNumber(&q, line_end, 16);
    SkipSpaces(&q, line_end);
    while (q < line_end && *q != ' ') ++q;  // permissions
    SkipSpaces(&q, line_end);
    (void)TakeNumber(&q, line_end, 16);  // offset
    SkipSpaces(&q, line_end);
    const uint64_t major_dev = TakeNumber(&q, line_end, 16);
    if (q < line_end && *q == ':') ++q;
    const uint64_t minor_dev = TakeNumber(&q, line_end, 16);
    SkipSpaces(&q, line_end);
    // The inode is the one decimal field; the addresses, offset and device numbers are
    // hexadecimal.
    const uint64_t inode = TakeNumber(&q, line_end, 10);
    // The first matching line wins, and the outputs are written only then: 7000-9000 gives start
    // 0x7000 and size 0x2000.
    if (inode == st.st_ino && major_dev == major(st.st_dev) && minor_dev == minor(st.st_dev)) {
      *start = reinterpret_cast<const void*>(static_cast<uintptr_t>(from));
      *size = static_cast<std::size_t>(to - from);
      return true;
    }
    p = line_end + 1;
  }
  return false;
}

void UnregisterMapping(int slot) {
  // Accepts the -1 of a full registry, so callers may pass back whatever RegisterMapping returned.
  if (slot < 0 || slot >= kSlots) return;
  std::lock_guard<std::mutex> lock(registry_mutex);
  // A handler that read the old `start` and then the zero `end` still matches nothing, as no
  // address is below zero.
  slots[slot].start.store(0, std::memory_order_release);
  slots[slot].end.store(0, std::memory_order_release);
}

void ForEachMapping(void (*visit)(void* start, std::size_t size)) {
  // Held during the visits too, so no slot can be cleared or reused between reading its start and
  // its end.
  std::lock_guard<std::mutex> lock(registry_mutex);
  for (Slot& slot : slots) {
    const uintptr_t start = slot.start.load(std::memory_order_acquire);
    if (start != 0) visit(reinterpret_cast<void*>(start), slot.end.load() - start);
  }
}

}  // namespace lexi

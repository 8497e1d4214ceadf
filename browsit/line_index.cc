// Line starts found by scanning the mapped text for line-end bytes, 64 bytes at a time.
#include "browsit/line_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace lexi {
namespace {

constexpr unsigned char kEndOfText = 26;
// The scan from the top hands the text it passed to the drop function this much at a time,
// keeping the last kKeepBehind bytes.
constexpr std::size_t kDropStep = 4 << 20;
constexpr std::size_t kKeepBehind = 1 << 20;

// Sixteen bytes compared at once (the compiler's vector extension: SSE2 or NEON).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 Load(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool AnySet(Bytes16 v) {
  std::uint64_t half[2];
  std::memcpy(half, &v, sizeof half);
  return (half[0] | half[1]) != 0;
}

Bytes16 Stops(Bytes16 v) {
  return static_cast<Bytes16>((v == '\n') | (v == '\r') | (v == kEndOfText));
}

Bytes16 Breaks(Bytes16 v) { return static_cast<Bytes16>((v == '\n') | (v == '\r')); }

bool IsStop(unsigned char c) { return c == '\n' || c == '\r' || c == kEndOfText; }

}  // namespace

const char* FindLineStop(const char* p, const char* e) {
  while (e - p >= 64) {
    if (AnySet(Stops(Load(p)) | Stops(Load(p + 16)) | Stops(Load(p + 32)) | Stops(Load(p + 48)))) {
      break;  // the byte loop finds it within these 64 bytes
    }
    p += 64;
  }
  for (; p < e; ++p) {
    if (IsStop(static_cast<unsigned char>(*p))) return p;
  }
  return e;
}

const char* FindLastLineBreak(const char* p, const char* e) {
  while (e - p >= 64) {
    const char* b = e - 64;
    if (AnySet(Breaks(Load(b)) | Breaks(Load(b + 16)) | Breaks(Load(b + 32)) |
               Breaks(Load(b + 48)))) {
      break;
    }
    e = b;
  }
  while (e > p) {
    --e;
    if (*e == '\n' || *e == '\r') return e;
  }
  return nullptr;
}

LineIndex::LineIndex(const char* data, std::size_t file_size, DropFn drop)
    : data_(data), file_size_(file_size), end_(file_size), drop_(std::move(drop)) {
  if (file_size_ > 0 && static_cast<unsigned char>(data_[0]) == kEndOfText) end_ = 0;
  checkpoints_.push_back(0);
  scan_done_ = end_ == 0;
}

std::size_t LineIndex::Step(std::size_t start, std::size_t* line_end) {
  if (start >= end_) {
    *line_end = end_;
    return end_;
  }
  const char* stop = FindLineStop(data_ + start, data_ + end_);
  const std::size_t pos = static_cast<std::size_t>(stop - data_);
  *line_end = pos;
  if (pos >= end_) return end_;
  if (static_cast<unsigned char>(*stop) == kEndOfText) {
    end_ = pos;
    return pos;
  }
  std::size_t next = pos + 1;
  if (*stop == '\r' && next < end_ && data_[next] == '\n') ++next;
  if (next < end_ && static_cast<unsigned char>(data_[next]) == kEndOfText) end_ = next;
  return next;
}

std::size_t LineIndex::LineEnd(std::size_t start) {
  std::size_t line_end;
  Step(start, &line_end);
  return line_end;
}

std::size_t LineIndex::NextLineStart(std::size_t start) {
  std::size_t line_end;
  return Step(start, &line_end);
}

std::size_t LineIndex::PrevLineStart(std::size_t start) const {
  std::size_t t = start;
  // Step back over the line end of the line before (none when `start` is the end of a text
  // whose last line has no line end).
  if (t > 0 && data_[t - 1] == '\n') {
    --t;
    if (t > 0 && data_[t - 1] == '\r') --t;
  } else if (t > 0 && data_[t - 1] == '\r') {
    --t;
  }
  const char* brk = FindLastLineBreak(data_, data_ + t);
  return brk == nullptr ? 0 : static_cast<std::size_t>(brk - data_) + 1;
}

bool LineIndex::Advance() {
  if (scan_done_) return false;
  const std::size_t next = NextLineStart(scan_start_);
  if (next >= end_) {
    scan_done_ = true;
    return false;
  }
  ++scan_line_;
  scan_start_ = next;
  if ((scan_line_ - 1) % kSpacing == 0) {
    checkpoints_.push_back(next);
    // The last stretch before the scan stays: it is what the screen shows after a jump.
    if (drop_ && next - dropped_to_ > kDropStep + kKeepBehind) {
      drop_(dropped_to_, next - kKeepBehind);
      dropped_to_ = next - kKeepBehind;
    }
  }
  return true;
}

std::optional<std::size_t> LineIndex::LineStart(std::int64_t n) {
  if (n < 1 || end_ == 0) return std::nullopt;
  if (n <= scan_line_) {
    const std::size_t k = static_cast<std::size_t>((n - 1) / kSpacing);
    std::size_t start = checkpoints_[k];
    for (std::int64_t line = static_cast<std::int64_t>(k) * kSpacing + 1; line < n; ++line) {
      start = NextLineStart(start);
    }
    return start;
  }
  while (scan_line_ < n) {
    if (!Advance()) return std::nullopt;
  }
  return scan_start_;
}

std::int64_t LineIndex::LineCount() {
  if (end_ == 0) return 0;
  while (Advance()) {
  }
  return scan_line_;
}

LineIndex::Line LineIndex::LineAt(std::size_t pos) {
  if (pos >= scan_start_) {
    for (;;) {
      const Line here{scan_line_, scan_start_};
      if (!Advance() || scan_start_ > pos) return here;
    }
  }
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), pos);
  const std::size_t k = static_cast<std::size_t>(after - checkpoints_.begin()) - 1;
  Line line{static_cast<std::int64_t>(k) * kSpacing + 1, checkpoints_[k]};
  for (;;) {
    const std::size_t next = NextLineStart(line.start);
    if (next > pos || next >= end_) return line;
    line.start = next;
    ++line.number;
  }
}

std::size_t LineIndex::ClipAtEnd(std::size_t from, std::size_t to) {
  to = std::min(to, end_);
  if (from >= to) return to;
  const void* stop = std::memchr(data_ + from, kEndOfText, to - from);
  if (stop != nullptr) end_ = static_cast<std::size_t>(static_cast<const char*>(stop) - data_);
  return std::min(to, end_);
}

}  // namespace lexi

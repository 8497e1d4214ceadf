// The lines of a text held in memory (a mapped file): where each line starts and ends, found on
// demand by scanning forward from the last place known, never by copying the text. A line ends
// at CR LF, at a lone CR or at a lone LF; the first character 26 ends the text; text after the
// last line end forms a last line when it is not empty. This is how the indexer counts the lines
// of a document, so line numbers here are the ones the index stores for split items.
//
// Every 1024th line start met by the scan from the top is kept, so a jump to any line already
// passed scans at most 1023 lines, and a jump further on continues the scan from where it
// stopped. The index owns no text: it reads `data` for as long as it lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lexi {

class LineIndex {
 public:
  // Called with a range of the text that a long scan has passed and will not read again soon.
  using DropFn = std::function<void(std::size_t from, std::size_t to)>;

  // `data` holds `file_size` bytes. REQUIRES: they outlive the index. `drop`, when given, is
  // told about the stretches a long scan leaves behind (a mapped file gives their memory back).
  LineIndex(const char* data, std::size_t file_size, DropFn drop = nullptr);

  const char* data() const { return data_; }
  // Where the text ends: the first character 26 met so far, else the file's size. Scans that
  // meet a character 26 move it there, so it is exact for every part of the text a caller has
  // reached through the index (and after ClipAtEnd for any other range).
  std::size_t end() const { return end_; }

  // The start of line `n` (1-based), or nullopt when the text has fewer lines.
  std::optional<std::size_t> LineStart(std::int64_t n);
  // The number of lines (0 for an empty text). Scans to the end once.
  std::int64_t LineCount();

  struct Line {
    std::int64_t number = 1;
    std::size_t start = 0;
  };
  // The line that holds offset `pos`. REQUIRES: pos < end().
  Line LineAt(std::size_t pos);

  // For `start`, the start of a line: where its line end begins (its CR or LF, or end()).
  std::size_t LineEnd(std::size_t start);
  // For `start`, the start of a line: the start of the next line, end() after the last line.
  std::size_t NextLineStart(std::size_t start);
  // For `start` a line start or end(), with start > 0: the start of the line before it.
  std::size_t PrevLineStart(std::size_t start) const;

  // The part of [from, to) before the end of the text: looks for a character 26 in the range
  // and ends the text there when one lies before end(). Returns min(to, end()).
  std::size_t ClipAtEnd(std::size_t from, std::size_t to);

  // A search has read [from, to) and found nothing there: passed on to `drop`.
  void DoneWith(std::size_t from, std::size_t to) {
    if (drop_) drop_(from, to);
  }

 private:
  static constexpr std::int64_t kSpacing = 1024;

  // Scans one line from `start`: the offset of its line end, and the start of the next line.
  std::size_t Step(std::size_t start, std::size_t* line_end);
  // Moves the scan from the top on by one line; false when it is at the last line.
  bool Advance();

  const char* data_;
  std::size_t file_size_;
  std::size_t end_;
  std::vector<std::size_t> checkpoints_;  // the start of line 1, 1025, 2049, ...
  DropFn drop_;
  std::size_t dropped_to_ = 0;  // the scan from the top has dropped the text before
  std::int64_t scan_line_ = 1;  // the last line the scan from the top reached
  std::size_t scan_start_ = 0;  // and its start
  bool scan_done_ = false;      // that line is the last
};

// The first byte of [p, e) that is a CR, an LF or a character 26, or `e` when there is none.
const char* FindLineStop(const char* p, const char* e);
// The last byte of [p, e) that is a CR or an LF, or nullptr when there is none.
const char* FindLastLineBreak(const char* p, const char* e);

}  // namespace lexi

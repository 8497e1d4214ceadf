// Where result lines go: EmitResultLine applies the /SINCE= and /AREA= exclusions to one listed
// file, builds its line through the compiled format and sends it to the output file (CR LF
// lines), to the result menu's lines (a viewer set, no output file), or to the screen; the
// description's further pieces follow as continuation lines, except in the menu.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/base/status.h"
#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "searcher/result_format.h"
#include "searcher/settings.h"

namespace lexi {

inline constexpr int kMaxMenuLines = 200;

struct ResultKey {
  int32_t doc_num = 0;
  int16_t split_item = 0;
};

// The lines of the result menu, kept for the whole run: lines[1..listed] of the last search,
// their files' keys, and the longest line produced since the program started.
struct ResultMenu {
  std::array<std::string, kMaxMenuLines + 1> lines;
  std::array<ResultKey, kMaxMenuLines + 1> keys;
  int longest_line = 0;
};

// What EmitResultLine works with; owned by the main flow, alive for the run.
struct ResultContext {
  const SearcherSettings* settings = nullptr;
  const CompiledFormat* format = nullptr;
  std::FILE* output = nullptr;  // the /O file, open for the run; nullptr without one
  ResultMenu* menu = nullptr;
  TableStore* store = nullptr;
  int file_info = 0;   // FileInfo, current index ByDoc
  int listed_count = 0;  // ListedCount: lines produced by the current search
  bool output_failed = false;  // a write to the output file failed
};

// True when a FileInfo date (yy-mm-dd) lies before the /SINCE= date (yy-mm-dd). Years below 80
// are 20xx, so 03-01-01 is not before 99-06-01.
bool DateBeforeSince(std::string_view date, std::string_view since);

// Lists the file `row` with its score and hit total (FileWins.WordCt), unless /SINCE= or /AREA=
// drops it; counts it in listed_count.
void EmitRow(ResultContext& ctx, const FileInfoRow& row, double score, int32_t hit_total);

// Looks up the FileInfo row of (doc_num, split_item) and lists it as EmitRow does. A key without a
// FileInfo row lists nothing. Store failures come back as the Status.
Status EmitResultLine(ResultContext& ctx, int32_t doc_num, int16_t split_item, double score,
                      int32_t hit_total);

}  // namespace lexi

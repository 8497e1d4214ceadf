// The directory walker. The per-level directories and search records live here, one of each for
// levels 0 to 10, as the document reader expects a file's facts in the record of its level.
#include "indexer/walker.h"

#include <array>

#include "common/console/console.h"
#include "common/fs/file_services.h"
#include "common/text/number_format.h"
#include "indexer/document_reader.h"

namespace lexi {
namespace {

constexpr int kSearchAttributes = 22;  // directories, hidden and system files
constexpr int kWalkRow = 7;

struct Levels {
  std::array<std::string, kMaxWalkDepth + 1> dirs;
  std::array<SearchRecord, kMaxWalkDepth + 1> records;
};

Levels& WalkLevels() {
  static Levels levels;
  return levels;
}

// Blanks line 7 once a directory is done. A redirected output holds only printed lines, so
// there the cells are blanked without printing, keeping the file free of runs of blanks.
void ClearWalkLine() {
  if (StdoutRedirected()) {
    PrintCharsAt(std::string(78, ' '), kWalkRow, 1);
    Locate(kWalkRow, 79);
    return;
  }
  Locate(kWalkRow, 1);
  Print(std::string(78, ' '));
}

}  // namespace

Status WalkDirectory(RunState& state, const std::string& dir, const std::string& pattern,
                     int desc_mode, const std::string& desc, int depth, const std::string& area) {
  if (depth > kMaxWalkDepth) {
    PrintLine("Whoops.  Can only process directories up to " +
              ConsoleNumber(int64_t{kMaxWalkDepth}) + " deep.");
    state.stop = RunStop::kEnd;
    return Status::Ok();
  }
  Levels& levels = WalkLevels();
  levels.dirs[depth] = dir;
  SearchRecord& record = levels.records[depth];
  const std::string spec = dir + "*.*";
  Locate(kWalkRow, 1);
  PrintLine(FormatUsing("\\      \\: Checking...  \\                             \\",
                        {TimeOfDay(), spec}));
  int rc = FindFirst(record, spec, kSearchAttributes);
  while (rc == 0) {
    if (ReadKeyNow().ch == 27) {
      PrintLine("Escape pressed.  Aborting...");
      state.stop = RunStop::kEscape;
      return Status::Ok();
    }
    const std::string name = FoundName(record);
    const int attributes = FoundAttr(record);
    if ((attributes & 16) == 0) {
      if (MatchesPattern(pattern, name)) {
        LEXI_RETURN_IF_ERROR(IndexDocument(state, dir, name, desc_mode, desc, &record, area));
        LEXI_RETURN_IF_ERROR(FinishItem(state, true));
        if (state.stop != RunStop::kNone) return Status::Ok();
      }
    } else if (state.entry.subdirs && name != "." && name != "..") {
      LEXI_RETURN_IF_ERROR(
          WalkDirectory(state, dir + name + "\\", pattern, desc_mode, desc, depth + 1, area));
      if (state.stop != RunStop::kNone) return Status::Ok();
    }
    rc = FindNext(record);
  }
  ClearWalkLine();
  return Status::Ok();
}

}  // namespace lexi

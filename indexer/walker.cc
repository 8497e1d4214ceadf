// The directory walker. Each level's search record lives in that level's call, so a level's
// search outlives every search below it; the document reader reads a file's facts from the
// record of the file's own level.
#include "indexer/walker.h"

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/text/number_format.h"
#include "indexer/document_reader.h"

namespace lexi {
namespace {

constexpr int kSearchAttributes = kAttrDirectory | kAttrHidden | kAttrSystem;
constexpr int kWalkRow = 7;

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

RunOutcome WalkDirectory(RunState& state, const std::string& dir, const std::string& pattern,
                         DescMode desc_mode, const std::string& desc, int depth,
                         const std::string& area) {
  if (depth > kMaxWalkDepth) {
    PrintLineToEnd("Whoops.  Can only process directories up to " +
              ConsoleNumber(int64_t{kMaxWalkDepth}) + " deep.");
    return RunStop::kEnd;
  }
  SearchRecord record;
  const std::string spec = dir + "*.*";
  Locate(kWalkRow, 1);
  PrintLineToEnd(FormatUsing("\\      \\: Checking...  \\                             \\",
                        {TimeOfDay(), spec}));
  int rc = FindFirst(record, spec, kSearchAttributes);
  while (rc == 0) {
    if (ReadKeyNow().ch == kKeyEsc) {
      PrintLineToEnd("Escape pressed.  Aborting...");
      return RunStop::kEscape;
    }
    const std::string name = FoundName(record);
    if ((FoundAttr(record) & kAttrDirectory) == 0) {
      if (MatchesPattern(pattern, name)) {
        LEXI_RETURN_IF_STOPPED(IndexDocument(state, dir, name, desc_mode, desc, &record, area));
      }
    } else if (state.entry.subdirs && name != "." && name != "..") {
      LEXI_RETURN_IF_STOPPED(
          WalkDirectory(state, dir + name + "\\", pattern, desc_mode, desc, depth + 1, area));
    }
    rc = FindNext(record);
  }
  ClearWalkLine();
  return RunOutcome();
}

}  // namespace lexi

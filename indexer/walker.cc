// The directory walker. Each level's search record lives in that level's call, so a level's
// search outlives every search below it; the document reader reads a file's facts from the
// record of the file's own level.
#include "indexer/walker.h"

#include <string_view>
#include <vector>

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

// Line 7 names the directory being searched.
void ShowChecking(const std::string& spec) {
  Locate(kWalkRow, 1);
  PrintLineToEnd(
      FormatUsing("\\      \\: Checking...  \\                             \\", {TimeOfDay(), spec}));
}

bool EscapePressed() {
  if (ReadKeyNow().ch != kKeyEsc) return false;
  PrintLineToEnd("Escape pressed.  Aborting...");
  return true;
}

// A directory whose DOS path `dir` is longer than a FileInfo row holds: nothing in it or below it
// can be indexed. It is listed on the host (`host_dir`), its files that the entry would index
// are counted and named in the trace, and with /S the directories below it are gone through
// the same way, without the depth limit (nothing is indexed there).
RunOutcome ReportTooLong(RunState& state, const std::string& dir, const std::string& host_dir,
                         const std::string& pattern) {
  ShowChecking(dir + "*.*");
  std::vector<DosEntry> entries;
  if (host_dir.empty() || ListHostDirectory(host_dir, &entries) != 0) entries.clear();
  for (const DosEntry& entry : entries) {
    if (EscapePressed()) return RunStop::kEscape;
    const std::string host = host_dir + "/" + entry.host_name;
    if ((entry.attributes & kAttrDirectory) != 0) {
      if (state.entry.subdirs) {
        LEXI_RETURN_IF_STOPPED(ReportTooLong(state, dir + entry.dos_name + "\\", host, pattern));
      }
    } else if (entry.regular && entry.size64 > 0 && MatchesPattern(pattern, entry.dos_name)) {
      NoteTooLong(state, entry.dos_name, host);
    }
  }
  ClearWalkLine();
  return RunOutcome();
}

}  // namespace

RunOutcome WalkDirectory(RunState& state, const std::string& dir, const std::string& pattern,
                         DescMode desc_mode, const std::string& desc, int depth,
                         const std::string& area, std::string host_dir) {
  if (depth > kMaxWalkDepth) {
    PrintLineToEnd("Whoops.  Can only process directories up to " +
                   ConsoleNumber(int64_t{kMaxWalkDepth}) + " deep.");
    return RunStop::kEnd;
  }
  if (host_dir.empty()) {
    // "C:\" stays whole; "C:\DOCS\" is resolved as "C:\DOCS".
    const std::size_t cut = dir.size() > 3 && dir.back() == '\\' ? dir.size() - 1 : dir.size();
    host_dir = HostPath(std::string_view(dir).substr(0, cut)).value_or("");
  }
  if (dir.size() > kMaxIndexedDir) return ReportTooLong(state, dir, host_dir, pattern);
  SearchRecord record;
  const std::string spec = dir + "*.*";
  ShowChecking(spec);
  int rc = FindFirst(record, spec, kSearchAttributes);
  while (rc == 0) {
    if (EscapePressed()) return RunStop::kEscape;
    const std::string name = FoundName(record);
    if ((FoundAttr(record) & kAttrDirectory) == 0) {
      if (MatchesPattern(pattern, name)) {
        LEXI_RETURN_IF_STOPPED(IndexDocument(state, dir, name, desc_mode, desc, &record, area));
      }
    } else if (state.entry.subdirs && name != "." && name != "..") {
      const std::string below = host_dir.empty() ? "" : host_dir + "/" + record.found.host_name;
      LEXI_RETURN_IF_STOPPED(WalkDirectory(state, dir + name + "\\", pattern, desc_mode, desc,
                                           depth + 1, area, below));
    }
    rc = FindNext(record);
  }
  ClearWalkLine();
  return RunOutcome();
}

}  // namespace lexi

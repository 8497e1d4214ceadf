// RunSearch: one search pass over the index database. Each phrase of the request walks its
// stretch of WordRec in ByWord order (from a seek: equal, or greater-or-equal for a beginning of
// word) and copies the matching rows into FileHits; FileHits is then walked by document and split
// item, and every group in which every phrase matched is scored (hits divided by the document's
// words) into FileWins; the best are listed from the highest score down through EmitResultLine.
// A file-name request is a lookup in FileInfo's ByName index instead.
#pragma once

#include <string>

#include "common/base/status.h"
#include "indexdb/table_store.h"
#include "searcher/requests.h"
#include "searcher/results.h"
#include "searcher/settings.h"

namespace lexi {

// The files found above which a menu is not offered.
inline constexpr int kMaxInteractiveFiles = 200;

// The tables a search works on; the main flow owns them.
struct SearchTables {
  TableStore* store = nullptr;
  int file_info = 0;  // FileInfo, current index ByDoc
  int word_rec = 0;   // WordRec, current index ByWord
  int file_hits = 0;  // the temporary tables of the last pass, 0 when closed
  int file_wins = 0;
  std::string hits_path;  // host paths of their files
  std::string wins_path;
  int scan_delay_us = 0;  // test knob: a pause after each word row scanned (0: none)
};

// Runs one pass for `request` (count > 0, or a file-name request), printing its lines and sending
// the result lines through `results`. Esc during a word scan prints "Escape pressed.  Aborting..."
// and ends the pass with nothing listed. Store failures come back as the Status.
Status RunSearch(SearchTables& tables, const SearcherSettings& settings,
                 const SearchRequest& request, ResultContext& results);

// Closes the temporary tables of the last pass, when open.
Status CloseTempTables(SearchTables& tables);

// A count right-aligned in `width` columns, or all its digits when it is wider.
std::string CountField(int64_t count, int width);

}  // namespace lexi

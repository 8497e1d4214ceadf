// RunSearch: the phrase scans, the grouping into FileWins, the ranking walk, the exclusion report
// and the file-name lookup.
#include "searcher/search_pass.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include "common/console/console.h"
#include "common/fs/file_services.h"
#include "common/text/number_format.h"
#include "indexdb/schema.h"
#include "searcher/browse_results.h"
#include "searcher/result_format.h"
#include "searcher/temp_tables.h"

namespace lexi {
namespace {

// The spinner: ".", light, medium, dark shade, full block and back, one step per word row.
constexpr char kSpinner[] = {'.', '\xB0', '\xB1', '\xB2', '\xDB', '\xB2', '\xB1', '\xB0'};
constexpr int kSpinnerSteps = 8;
// The spinner steps at every word row, but a terminal is sent its cell at most this often: a
// write per row would cost more than the scan itself, and no eye sees the steps between.
constexpr std::chrono::milliseconds kSpinnerDrawInterval{10};
constexpr int64_t kRowsPerClockRead = 16;
constexpr int16_t kMaxHitTotal = 32767;

void DebugLine(const SearcherSettings& settings, const std::string& text) {
  if (settings.debug) PrintLine("DEBUG: " + text);
}

// Opens the two temporary tables, empty, as the store's temporary tables (nobody else sees them:
// nothing is synced or committed, and a later search reuses the files). Each keeps its rows only
// in its index, made first: the inserts' entries are sorted once, when the index is first read.
Status OpenTempTables(SearchTables& t, const SearcherSettings& settings) {
  TableStore& store = *t.store;
  DebugLine(settings, "Opening " + t.hits_path + " (FileHits)");
  LEXI_RETURN_IF_ERROR(store.OpenTable(t.hits_path, kFileHits, FileHitsLayout(), &t.file_hits,
                                       OpenMode::kTemporary));
  LEXI_RETURN_IF_ERROR(store.CreateIndex(t.file_hits, kByDoc, false, FileHitsByDocKey()));
  LEXI_RETURN_IF_ERROR(store.KeepRowsInIndexesOnly(t.file_hits));
  DebugLine(settings, "Opening " + t.wins_path + " (FileWins)");
  LEXI_RETURN_IF_ERROR(store.OpenTable(t.wins_path, kFileWins, FileWinsLayout(), &t.file_wins,
                                       OpenMode::kTemporary));
  LEXI_RETURN_IF_ERROR(store.CreateIndex(t.file_wins, kByScore, false, FileWinsByScoreKey()));
  return store.KeepRowsInIndexesOnly(t.file_wins);
}

void PrintPhraseHead(int phrase, std::string_view text) {
  Print("Search phrase " + CountField(phrase, 2) + ": ");
  SetColor(15, 0);
  Print(FitField(text, 12, true));
  SetColor(7, 0);
}

// Scans the WordRec rows of one phrase into FileHits. *escaped is set when Esc ended the scan.
Status ScanPhrase(SearchTables& t, const SearcherSettings& settings, int phrase,
                  const std::string& text, bool* escaped) {
  TableStore& store = *t.store;
  const int spinner_row = CursorRow();
  const int spinner_col = CursorCol();
  const int spinner_attr = MakeAttr(12, 0);
  const bool prefix_phrase = !text.empty() && text.back() == '*';
  const std::string key = prefix_phrase ? text.substr(0, text.size() - 1) : text;
  const bool exact = !prefix_phrase && settings.whole_words;
  if (exact) {
    LEXI_RETURN_IF_ERROR(store.SeekEqual(t.word_rec, {key}));
  } else {
    // Filled with code 0 rather than blanks, so that the seek also reaches the words that go on
    // with a character below the blank.
    std::string low = key;
    if (low.size() < kSearchStringSize) low.resize(kSearchStringSize, '\0');
    LEXI_RETURN_IF_ERROR(store.SeekGreaterOrEqual(t.word_rec, {low}));
  }
  int64_t hits = 0;
  int spin = 0;
  std::chrono::steady_clock::time_point next_draw{};
  FileHitsRow hit;
  hit.CurSearch = static_cast<int16_t>(phrase);
  // The word rows come a batch at a time (the store hands out what it has at hand at once); the
  // keyboard is still asked, and the spinner stepped, once a row.
  constexpr int kRowsAtOnce = 64;
  char words[kRowsAtOnce * kWordRecImageSize];
  char images[kRowsAtOnce * kFileHitsImageSize];
  int count = kRowsAtOnce;
  bool more = true;
  while (more && count == kRowsAtOnce) {
    LEXI_RETURN_IF_ERROR(store.ReadRows(t.word_rec, words, kRowsAtOnce, &count));
    int matched = 0;
    for (int i = 0; i < count; ++i) {
      WordRecRow word;
      DecodeRow(words + static_cast<std::size_t>(i) * kWordRecImageSize, &word);
      if (ReadKeyNow().ch == kKeyEsc) {
        PrintLine("Escape pressed.  Aborting...");
        *escaped = true;
        return Status::Ok();
      }
      const std::string_view stored = word.Word.Raw();
      // The sentinel row (code 255 and blanks, the last row of ByWord) is no word of any
      // document.
      const bool match = stored != kSentinelWord &&
                         (exact ? word.Word.Get() == key : stored.substr(0, key.size()) == key);
      if (!match) {
        more = false;
        break;
      }
      spin = spin % kSpinnerSteps + 1;
      // The clock is read every few rows: a row costs far less than reading it.
      if (hits % kRowsPerClockRead == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= next_draw) {
          PrintAt(std::string_view(&kSpinner[spin - 1], 1), spinner_row, spinner_col,
                  spinner_attr);
          next_draw = now + kSpinnerDrawInterval;
        }
      }
      hit.DocNum = word.DocNum;
      hit.SplitItem = word.SplitItem;
      hit.WordCt = word.WordCt;
      EncodeRow(hit, images + static_cast<std::size_t>(matched++) * kFileHitsImageSize);
      ++hits;
      if (t.scan_delay_us > 0) usleep(static_cast<useconds_t>(t.scan_delay_us));
    }
    LEXI_RETURN_IF_ERROR(store.InsertRows(t.file_hits, images, matched));
  }
  Print("Hits: " + CountField(hits, 3));
  PrintLine();
  return Status::Ok();
}

// Finds the FileInfo rows of the groups, which come in ByDoc order like FileInfo itself: from
// the row found last, a few steps forward reach a row nearby, and only a farther one is sought.
// Reads only the three columns the score needs.
class FileInfoFinder {
 public:
  explicit FileInfoFinder(SearchTables& t) : t_(t) {
    const Layout& layout = FileInfoLayout();
    for (const char* name : {"DocNum", "SplitItem", "WordCt"}) {
      columns_ |= uint64_t{1} << layout.Find(name);
    }
    doc_at_ = layout.Offset(static_cast<std::size_t>(layout.Find("DocNum")));
    item_at_ = layout.Offset(static_cast<std::size_t>(layout.Find("SplitItem")));
    words_at_ = layout.Offset(static_cast<std::size_t>(layout.Find("WordCt")));
  }

  // *found tells whether FileInfo holds (doc, item); *words is its WordCt then.
  Status Find(int32_t doc, int16_t item, bool* found, int32_t* words) {
    TableStore& store = *t_.store;
    *found = false;
    bool near = false;
    for (int step = 0; placed_ && step < kStepsBeforeSeek; ++step) {
      if (store.AtEnd(t_.file_info)) return Status::Ok();
      if (!Before(doc, item)) {
        near = true;
        break;
      }
      LEXI_RETURN_IF_ERROR(store.MoveNext(t_.file_info));
      LEXI_RETURN_IF_ERROR(ReadCurrent());
    }
    if (!near) {
      LEXI_RETURN_IF_ERROR(
          store.SeekGreaterOrEqual(t_.file_info, {int64_t{doc}, int64_t{item}}));
      LEXI_RETURN_IF_ERROR(ReadCurrent());
      placed_ = true;
      if (store.AtEnd(t_.file_info)) return Status::Ok();
    }
    *found = row_doc_ == doc && row_item_ == item;
    *words = row_words_;
    return Status::Ok();
  }

 private:
  static constexpr int kStepsBeforeSeek = 4;

  // True when the current row sorts before (doc, item).
  bool Before(int32_t doc, int16_t item) const {
    return row_doc_ < doc || (row_doc_ == doc && row_item_ < item);
  }

  Status ReadCurrent() {
    TableStore& store = *t_.store;
    if (store.AtEnd(t_.file_info)) return Status::Ok();
    LEXI_RETURN_IF_ERROR(store.ReadColumns(t_.file_info, columns_, image_));
    std::memcpy(&row_doc_, image_ + doc_at_, sizeof row_doc_);
    std::memcpy(&row_item_, image_ + item_at_, sizeof row_item_);
    std::memcpy(&row_words_, image_ + words_at_, sizeof row_words_);
    return Status::Ok();
  }

  SearchTables& t_;
  uint64_t columns_ = 0;  // the three read from each row
  std::size_t doc_at_ = 0, item_at_ = 0, words_at_ = 0;
  bool placed_ = false;  // the cursor is on the row read last (or at the end)
  int32_t row_doc_ = 0;
  int16_t row_item_ = 0;
  int32_t row_words_ = 0;
  char image_[kFileInfoImageSize];
};

// The walk of FileHits by document and split item. A group is one (DocNum, SplitItem); it is a
// result when every phrase matched one of its words.
class Grouping {
 public:
  Grouping(SearchTables& t, int phrases) : t_(t), phrases_(phrases), finder_(t) {}

  Status Run() {
    TableStore& store = *t_.store;
    LEXI_RETURN_IF_ERROR(store.SetIndex(t_.file_hits, kByDoc));
    LEXI_RETURN_IF_ERROR(store.MoveFirst(t_.file_hits));
    constexpr int kRowsAtOnce = 256;
    char images[kRowsAtOnce * kFileHitsImageSize];
    FileHitsRow hit;
    int count = kRowsAtOnce;
    while (count == kRowsAtOnce) {
      LEXI_RETURN_IF_ERROR(store.ReadRows(t_.file_hits, images, kRowsAtOnce, &count));
      for (int i = 0; i < count; ++i) {
        DecodeRow(images + static_cast<std::size_t>(i) * kFileHitsImageSize, &hit);
        if (!in_group_) {
          StartGroup(hit);
        } else if (hit.DocNum != doc_ || hit.SplitItem != item_) {
          LEXI_RETURN_IF_ERROR(CloseGroup());
          StartGroup(hit);
        }
        if (hit.CurSearch != last_phrase_) {
          ++phrases_seen_;
          last_phrase_ = hit.CurSearch;
        }
        // Summed wide: a total beyond 16 bits must not wrap into a wrong score.
        hit_total_ += hit.WordCt;
      }
    }
    if (in_group_) LEXI_RETURN_IF_ERROR(CloseGroup());
    return store.SetIndex(t_.file_wins, kByScore);
  }

  int files_found() const { return files_found_; }

 private:
  void StartGroup(const FileHitsRow& hit) {
    in_group_ = true;
    doc_ = hit.DocNum;
    item_ = hit.SplitItem;
    phrases_seen_ = 0;
    last_phrase_ = 0;
    hit_total_ = 0;
  }

  // Ends the current group: a row of FileWins when every phrase matched.
  Status CloseGroup() {
    if (phrases_seen_ < phrases_) return Status::Ok();
    bool found = false;
    int32_t info_words = 0;
    LEXI_RETURN_IF_ERROR(finder_.Find(doc_, item_, &found, &info_words));
    // A hit of a document without a FileInfo row cannot be listed; it is no result.
    if (!found) return Status::Ok();
    // A document that counted no words (its description alone was indexed) counts as one word.
    const int32_t words = std::max<int32_t>(info_words, 1);
    FileWinsRow win;
    win.DocNum = doc_;
    win.SplitItem = item_;
    win.WordCt = static_cast<int16_t>(std::clamp<int64_t>(hit_total_, -32768, kMaxHitTotal));
    win.Score = static_cast<double>(hit_total_) / static_cast<double>(words);
    char image[kFileWinsImageSize];
    EncodeRow(win, image);
    LEXI_RETURN_IF_ERROR(t_.store->InsertRow(t_.file_wins, image));
    ++files_found_;
    return Status::Ok();
  }

  SearchTables& t_;
  const int phrases_;
  bool in_group_ = false;
  int32_t doc_ = 0;
  int16_t item_ = 0;
  int phrases_seen_ = 0;
  int16_t last_phrase_ = 0;
  int64_t hit_total_ = 0;
  int files_found_ = 0;
  FileInfoFinder finder_;
};

void PrintExclusionReport(const SearcherSettings& settings, int listed) {
  const bool since = !settings.since.empty();
  const bool area = !settings.area.empty();
  const std::string count = ConsoleNumber(static_cast<int64_t>(listed));
  if (since && area) {
    PrintLine("After /SINCE=yymmdd and /AREA=string exclusions: " + count);
  } else if (since) {
    PrintLine("After /SINCE=yymmdd exclusion: " + count);
  } else if (area) {
    PrintLine("After /AREA=string exclusion: " + count);
  } else {
    PrintLine();
  }
}

// The ranking walk: from the highest score down until the result limit is listed.
Status ListBest(SearchTables& t, const SearcherSettings& settings, ResultContext& results) {
  TableStore& store = *t.store;
  results.listed_count = 0;
  LEXI_RETURN_IF_ERROR(store.MoveLast(t.file_wins));
  char image[kFileWinsImageSize];
  FileWinsRow win;
  while (!store.AtBeginning(t.file_wins) && results.listed_count < settings.top_count) {
    LEXI_RETURN_IF_ERROR(store.ReadRow(t.file_wins, image));
    DecodeRow(image, &win);
    LEXI_RETURN_IF_ERROR(EmitResultLine(results, win.DocNum, win.SplitItem, win.Score, win.WordCt));
    LEXI_RETURN_IF_ERROR(store.MovePrevious(t.file_wins));
  }
  return Status::Ok();
}

Status WordRequest(SearchTables& t, const SearcherSettings& settings,
                   const SearchRequest& request, ResultContext& results) {
  for (int p = 1; p <= request.count; ++p) {
    const std::string& text = request.strings[static_cast<std::size_t>(p)];
    PrintPhraseHead(p, text);
    bool escaped = false;
    LEXI_RETURN_IF_ERROR(ScanPhrase(t, settings, p, text, &escaped));
    if (escaped) return Status::Ok();
  }
  Grouping grouping(t, request.count);
  LEXI_RETURN_IF_ERROR(grouping.Run());
  const int found = grouping.files_found();
  Print("Files: " + ConsoleNumber(static_cast<int64_t>(found)) + "  ");
  if (found == 0) {
    PrintLine("Nothing found");
    return Status::Ok();
  }
  if (found > kMaxInteractiveFiles && settings.HasViewer()) {
    PrintLine("Too many files retrieved to do anything interactive with.");
    PrintLine("   Try a more restrictive request.");
    return Status::Ok();
  }
  LEXI_RETURN_IF_ERROR(ListBest(t, settings, results));
  PrintExclusionReport(settings, results.listed_count);
  return settings.MenuMode() ? BrowseResults(results, request) : Status::Ok();
}

// A file-name request: the first FileInfo row in ByName order whose FileName is the name.
Status FileNameRequest(SearchTables& t, const SearcherSettings& settings,
                       const SearchRequest& request, ResultContext& results) {
  TableStore& store = *t.store;
  const std::string& name = request.strings[1];
  PrintPhraseHead(1, name);
  LEXI_RETURN_IF_ERROR(store.SetIndex(t.file_info, kByName));
  LEXI_RETURN_IF_ERROR(store.SeekGreaterOrEqual(t.file_info, {name}));
  if (!store.AtEnd(t.file_info)) {
    FileInfoRow row;
    LEXI_RETURN_IF_ERROR(ReadRow(store, t.file_info, &row));
    // A file-name request has no score: its rating fields show none.
    if (row.FileName.Get() == name) EmitRow(results, row, 0.0, 0);
  }
  LEXI_RETURN_IF_ERROR(store.SetIndex(t.file_info, kByDoc));
  Print("  Hits:" + CountField(results.listed_count, 4));
  PrintLine();
  if (results.listed_count == 0) {
    PrintLine("Nothing found");
    return Status::Ok();
  }
  PrintExclusionReport(settings, results.listed_count);
  return settings.MenuMode() ? BrowseResults(results, request) : Status::Ok();
}

}  // namespace

std::string CountField(int64_t count, int width) {
  std::string digits = std::to_string(count);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

Status CloseTempTables(SearchTables& tables) {
  Status first;
  for (int* handle : {&tables.file_hits, &tables.file_wins}) {
    if (*handle == 0) continue;
    Status status = tables.store->CloseTable(*handle);
    if (first.ok() && !status.ok()) first = status;
    *handle = 0;
  }
  return first;
}

Status RunSearch(SearchTables& tables, const SearcherSettings& settings,
                 const SearchRequest& request, ResultContext& results) {
  results.listed_count = 0;
  LEXI_RETURN_IF_ERROR(CloseTempTables(tables));
  LEXI_RETURN_IF_ERROR(OpenTempTables(tables, settings));
  if (request.IsFileName()) return FileNameRequest(tables, settings, request, results);
  return WordRequest(tables, settings, request, results);
}

}  // namespace lexi

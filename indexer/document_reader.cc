// The document reader. A document is looked up by name; a new one is read unless an exclusion
// pattern matches it, a known one is read again exactly when its date, time or size differs from
// its stored row, and an empty file is never read. Known documents that are not read are written
// back (document_items.cc) so that they carry this run's generation.
#include "indexer/document_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/fs/line_reader.h"
#include "common/text/number_format.h"
#include "common/text/strings.h"
#include "indexer/document_blocks.h"
#include "indexer/document_items.h"
#include "indexer/read_ahead.h"
#include "indexer/word_list.h"

namespace lexi {
namespace {

// Screen positions of the reader's lines.
constexpr int kParsingRow = 9;    // "Parsing", the number and the path of the document read
constexpr int kSpinnerCol = 14;   // the spinner, on the parsing line
constexpr int kSpinnerAttr = 12;  // bright red on black
constexpr int kDebugRow = 15;     // with /DEBUG: the block or line being read

constexpr unsigned char kSpinner[8] = {46, 176, 177, 178, 219, 178, 177, 176};

void ShowSpinner(const RunState& state) {
  PrintAt(std::string(1, static_cast<char>(kSpinner[(state.spinner_pos - 1) & 7])), kParsingRow,
          kSpinnerCol, kSpinnerAttr);
}

void AdvanceSpinner(RunState& state) {
  ShowSpinner(state);
  state.spinner_pos = state.spinner_pos >= 8 ? 1 : state.spinner_pos + 1;
}

std::string Cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, std::min(width, text.size())));
}

std::string RightStrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One document as IndexDocument hands it to the steps below.
struct Document {
  const std::string& dir;
  const std::string& name;
  std::string path;  // dir and name joined
  DescMode desc_mode;
  // Settled by the mode: the given text, the name, or "*" until the first line is known.
  std::string desc;
  const SearchRecord* found;  // the walker's search record, or nullptr for a file named directly
  const std::string& area;
};

// The 8-character yy-mm-dd date, 5-character hh:mm time and size of the document.
struct FileFacts {
  std::string date;
  std::string time;
  int64_t bytes = 0;  // its size; 0 when it cannot be opened
  // The size as the 32-bit Size column holds it: a file of 2 GB or more is held at the largest
  // value rather than wrapped to a negative (or small) one.
  int32_t size = 0;
};

FileFacts GetFileFacts(const std::string& path, const SearchRecord* found) {
  FileFacts facts;
  std::string d;
  if (found == nullptr) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    FileDate(path, &month, &day, &year);
    FileTime(path, &hour, &minute, &second);
    d = "xx-xx-xx";
    FormatDate(month, day, year, d);
    facts.time = "xx:xx";
    FormatTime(hour, minute, second, facts.time);
    facts.bytes = std::max<int64_t>(FileSize64(path), 0);
  } else {
    d = FoundDate(*found);
    facts.time = FoundTime(*found).substr(0, 5);
    facts.bytes = FoundSize64(*found);
  }
  facts.size = static_cast<int32_t>(std::min<int64_t>(facts.bytes, INT32_MAX));
  // mm-dd-yy or mm-dd-yyyy becomes yy-mm-dd.
  if (d.size() >= 5) facts.date = d.substr(d.size() - 2) + "-" + d.substr(0, 5);
  return facts;
}

// What the lookup found of the document in FileInfo.
enum class Known {
  kNo,         // no row: a new document
  kHere,       // its row under this run's /AREA=
  kElsewhere,  // its row (the same name and directory) under another area
};

// Looks the document up by name (ByName current); a row found is left in *row and is the
// table's current row.
Status LookUp(RunState& state, const Document& doc, FileInfoRow* row, Known* known) {
  TableStore& store = *state.store;
  const int table = state.file_info;
  *known = Known::kNo;
  // The key is cut as the columns cut the stored values, so a long directory is found again.
  const std::string key_name = Cut(doc.name, 12);
  const std::string key_dir = Cut(doc.dir, 67);
  const std::string key_area = Cut(state.settings->area, 8);
  LEXI_RETURN_IF_ERROR(store.SeekEqual(table, {key_name, key_dir, key_area}));
  if (!store.AtEnd(table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, table, row));
    *known = Known::kHere;
    return Status::Ok();
  }
  LEXI_RETURN_IF_ERROR(store.SeekGreaterOrEqual(table, {key_name, key_dir}));
  if (store.AtEnd(table)) return Status::Ok();
  FileInfoRow next;
  LEXI_RETURN_IF_ERROR(ReadRow(store, table, &next));
  if (next.FileName.Get() == RightStrip(key_name) && next.DirName.Get() == RightStrip(key_dir)) {
    *row = next;
    *known = Known::kElsewhere;
  }
  return Status::Ok();
}

// Whether the document is to be read, its size aside: a new one unless an exclusion pattern
// matches its name, a known one exactly when its date, time or size changed.
bool Wanted(const RunState& state, const Document& doc, const FileFacts& facts,
            const FileInfoRow& row, Known known) {
  if (known == Known::kNo) {
    for (const std::string& pattern : state.entry.exclusions) {
      if (MatchesPattern(pattern, doc.name)) return false;
    }
    return true;
  }
  FixedText<8> date;
  date.Set(facts.date);
  FixedText<5> time;
  time.Set(facts.time);
  return !(row.Date == date) || !(row.Time == time) || row.Size != facts.size;
}

// A known document that is not read: its row takes this run's area when it was found under
// another one, and the entry's description unless that comes from the first line.
Status WriteBack(RunState& state, const Document& doc, FileInfoRow& row, Known known) {
  if (known == Known::kElsewhere) row.DirArea.Set(doc.area);
  if (doc.desc != "*") row.FileDesc.Set(doc.desc);
  return WriteBackDocument(state, row);
}

// The row of the first item of a document to be read; counts the document.
void StartItems(RunState& state, const Document& doc, const FileFacts& facts, FileInfoRow& row) {
  state.split_counter = 1;
  row.DirArea.Set(doc.area);
  row.DirName.Set(doc.dir);
  row.FileName.Set(doc.name);
  row.Date.Set(facts.date);
  row.Time.Set(facts.time);
  row.Size = facts.size;
  row.FileDesc.Set(doc.desc);
  row.SplitItem = 1;
  row.SplitDelim.Set(state.entry.split);
  row.SplitLine1 = 0;
  if (state.docs_indexed < INT32_MAX) ++state.docs_indexed;
}

// Where the text of a document to be read comes from: what a read-ahead worker found in it, or
// the file itself, opened here and closed when this goes.
class Source {
 public:
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (fd_ >= 0) close(fd_);
  }

  // Takes the worker's outcome for the current match of `found`, when there is a usable one.
  bool TakeAhead(RunState& state, const SearchRecord& found, const std::string& desc) {
    if (!ReadAheadTake(state, found, desc, &ahead_)) return false;
    from_ahead_ = true;
    opened_size_ = ahead_.opened_size;
    return true;
  }

  // Opens the file: only a regular file is read (a pipe or device could wait forever), so it is
  // opened without waiting and checked before any byte is read.
  void Open(const std::string& path) {
    host_ = HostPath(path);
    if (!host_) return;
    fd_ = open(host_->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd_);
      fd_ = -1;
      return;
    }
    opened_size_ = st.st_size;
  }

  bool from_ahead() const { return from_ahead_; }
  const AheadDocument& ahead() const { return ahead_; }
  const std::optional<std::string>& host() const { return host_; }
  int fd() const { return fd_; }                        // -1: not open
  int64_t opened_size() const { return opened_size_; }  // -1: not opened

 private:
  bool from_ahead_ = false;
  AheadDocument ahead_;
  std::optional<std::string> host_;
  int fd_ = -1;
  int64_t opened_size_ = -1;
};

// The document's number: a new one, or the known one, whose old word rows and FileInfo rows go
// (the items of this reading replace them).
Status Number(RunState& state, FileInfoRow& row, Known known) {
  if (known == Known::kNo) {
    ++state.max_doc_num;
    state.cur_doc_num = row.DocNum = state.max_doc_num;
    return Status::Ok();
  }
  state.cur_doc_num = row.DocNum;
  if (state.disposition == Disposition::kNew) {
    LEXI_RETURN_IF_ERROR(
        DeleteDocWordsUnindexed(state, *state.store, state.word_rec, state.cur_doc_num));
  } else {
    LEXI_RETURN_IF_ERROR(DeleteDocWords(state, *state.store, state.word_rec, state.cur_doc_num));
  }
  return DeleteDocRows(state, state.cur_doc_num);
}

// Counts the description's words, weighted by /W, into the first item; they do not count in its
// WordCt.
Status CountDescription(RunState& state, const std::string& desc, const Source& source) {
  ClearDocWords(state.doc_words);
  state.words_in_item = 0;
  if (source.from_ahead()) {
    // The worker cut the description first, as below; only rows it had to write are left.
    LEXI_RETURN_IF_ERROR(InsertWordRows(state, source.ahead().desc_rows));
  } else if (state.settings->title_weight != 0) {
    std::string copy = desc;
    LEXI_RETURN_IF_ERROR(AddWords(state, copy, state.settings->title_weight));
  }
  state.words_in_item = 0;
  return Status::Ok();
}

// Line 9 names the document about to be read, and the spinner shows beside it.
void ShowParsing(RunState& state, const std::string& path) {
  Locate(kParsingRow, 1);
  PrintLineToEnd(FormatUsing("Parsing ####   \\                                         \\",
                        {state.docs_indexed, path}));
  ShowSpinner(state);
}

// Polls the keyboard once without waiting (another key is discarded). True on Esc, which is
// reported; the caller stops the run.
bool EscapePressed(RunState& state) {
  if (ReadKeyNow().ch != kKeyEsc) return false;
  PrintLineToEnd("Escape pressed.  Aborting...");
  ClearDocWords(state.doc_words);
  return true;
}

void ShowDebugLine(const char* picture, int64_t number, const std::string& path) {
  Locate(kDebugRow, 1);
  PrintLineToEnd(FormatUsing(picture, {number, path}));
}

// Reads the whole document from `fd` (-1 when it could not be opened; `size` bytes long) in
// blocks cut after their last line end, as one item.
Status ReadBlocks(RunState& state, FileInfoRow& row, const Document& doc, int fd, int64_t size) {
  DocumentBlocks blocks(fd, size);
  while (blocks.Begin()) {
    if (state.trace != nullptr) {
      ShowDebugLine("DEBUG:  Block #####  in file \\                            \\",
                    blocks.number(), doc.path);
    }
    AdvanceSpinner(state);
    // Not text: nothing of the file counts, and a first-line description stays "*".
    if (!blocks.Read()) break;
    if (blocks.number() == 1 && doc.desc_mode == DescMode::kFirstLine) {
      row.FileDesc.Set(*blocks.first_line());
    }
    LEXI_RETURN_IF_ERROR(AddBlockWords(state, blocks.data(), blocks.size(), 1));
  }
  row.SplitLine2 = -1;
  row.WordCt = state.words_in_item;
  return FinishItem(state, row, true);
}

// Replays what a read-ahead worker found in the document, as ReadBlocks would have done it.
Status ReplayBlocks(RunState& state, FileInfoRow& row, const Document& doc,
                    const AheadDocument& ahead) {
  for (int i = 0; i < ahead.blocks; ++i) AdvanceSpinner(state);
  if (doc.desc_mode == DescMode::kFirstLine && ahead.first_line) {
    row.FileDesc.Set(*ahead.first_line);
  }
  LEXI_RETURN_IF_ERROR(InsertWordRows(state, ahead.rows));
  state.words_in_item = ahead.words_in_item;
  row.SplitLine2 = -1;
  row.WordCt = state.words_in_item;
  return FinishItem(state, row, true);
}

// Line reading: the items of a document begin at the lines that hold the split string.
class SplitItems {
 public:
  SplitItems(RunState& state, FileInfoRow& row, const Document& doc)
      : state_(state), row_(row), doc_(doc), delimiter_(state.entry.split) {
    REPLACST(delimiter_, "\r\n", "", nullptr, nullptr);
    row_.SplitLine1 = 1;
  }

  // One line of the document (which may be changed).
  Status Line(std::string& line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line_num_ < INT32_MAX) ++line_num_;
    if (item_lines_ != 0 || !line.empty()) ++item_lines_;
    if (state_.trace != nullptr) {
      ShowDebugLine("DEBUG:  Line ######  in file \\                            \\", line_num_,
                    doc_.path);
    }
    AdvanceSpinner(state_);
    // An empty delimiter (a split string of line ends alone) can never be on a line.
    if (!delimiter_.empty() && line.find(delimiter_) != std::string::npos) {
      LEXI_RETURN_IF_ERROR(StartItem(line));
    }
    if (item_lines_ == 1 && doc_.desc_mode == DescMode::kFirstLine) row_.FileDesc.Set(line);
    return AddBlockWords(state_, line.data(), line.size(), 1);
  }

  // After the last line: the last item ends.
  Status End() {
    row_.SplitLine2 = line_num_;
    row_.WordCt = state_.words_in_item;
    return FinishItem(state_, row_, true);
  }

 private:
  // A line holding the delimiter begins an item; the one before it (if any line came before)
  // ends. A line that is more than the delimiter loses it and is the item's first line.
  Status StartItem(std::string& line) {
    if (line_num_ > 1) {
      row_.SplitLine2 = line_num_ - 1;
      row_.WordCt = state_.words_in_item;
      LEXI_RETURN_IF_ERROR(FinishItem(state_, row_, false));
    }
    if (line != delimiter_) {
      item_lines_ = 1;
      REPLACST(line, delimiter_, "", nullptr, nullptr);
    } else {
      item_lines_ = 0;
    }
    row_.SplitLine1 = line_num_;
    return Status::Ok();
  }

  RunState& state_;
  FileInfoRow& row_;
  const Document& doc_;
  std::string delimiter_;
  int32_t line_num_ = 0;
  int32_t item_lines_ = 0;  // lines of the item from its first non-empty one
};

// Reads the document (from `host`, when it resolved) line by line as a sequence of items.
Status ReadLines(RunState& state, FileInfoRow& row, const Document& doc,
                 const std::optional<std::string>& host) {
  LineReader reader;
  if (host) reader.OpenHost(*host);
  SplitItems items(state, row, doc);
  std::string line;
  while (reader.is_open() && reader.ReadLine(&line)) {
    LEXI_RETURN_IF_ERROR(items.Line(line));
  }
  reader.Close();
  return items.End();
}

// Opens the text of a document to be read, once: what a read-ahead worker found in it (a new
// document of a directory search), else the file itself. False when it cannot be opened.
bool OpenText(RunState& state, const Document& doc, Known known, Source* source) {
  if (doc.found != nullptr && known == Known::kNo &&
      source->TakeAhead(state, *doc.found, doc.desc)) {
    return true;
  }
  source->Open(doc.path);
  return source->fd() >= 0;
}

// Reads a document found to be read, its text open in `source`: its number, its description
// words, the screen, Esc, then its text.
RunOutcome Read(RunState& state, const Document& doc, const FileFacts& facts, FileInfoRow& row,
                Known known, const Source& source) {
  StartItems(state, doc, facts, row);
  // Its size as opened counts in the byte total.
  state.bytes_indexed += std::max<int64_t>(source.opened_size(), facts.bytes);
  LEXI_RETURN_IF_ERROR(Number(state, row, known));
  LEXI_RETURN_IF_ERROR(CountDescription(state, doc.desc, source));
  ShowParsing(state, doc.path);
  if (EscapePressed(state)) return RunStop::kEscape;
  if (source.from_ahead()) return ReplayBlocks(state, row, doc, source.ahead());
  if (state.entry.split.empty()) {
    return ReadBlocks(state, row, doc, source.fd(), source.opened_size());
  }
  return ReadLines(state, row, doc, source.host());
}

std::string DescriptionFor(DescMode mode, const std::string& name, std::string desc) {
  if (mode == DescMode::kFileName) return name;
  if (mode == DescMode::kFirstLine) return "*";
  return desc;
}

// A file named directly whose directory is too long to index: noted when it is there to read.
void NoteNamedTooLong(RunState& state, const std::string& dir, const std::string& name) {
  const std::size_t cut = dir.size() > 3 && dir.back() == '\\' ? dir.size() - 1 : dir.size();
  const std::optional<std::string> host_dir = HostPath(std::string_view(dir).substr(0, cut));
  if (!host_dir) return;
  const std::optional<DosEntry> entry = LookupDosEntry(*host_dir, name);
  if (entry && entry->regular && entry->size64 > 0) {
    NoteTooLong(state, name, *host_dir + "/" + entry->host_name);
  }
}

}  // namespace

void NoteTooLong(RunState& state, const std::string& name, const std::string& host_path) {
  for (const std::string& pattern : state.entry.exclusions) {
    if (MatchesPattern(pattern, name)) return;
  }
  if (state.paths_too_long < INT32_MAX) ++state.paths_too_long;
  if (state.trace == nullptr) return;
  const std::string line = "DEBUG: Not indexed, path too long: " + host_path + "\r\n";
  std::fwrite(line.data(), 1, line.size(), state.trace);
}

RunOutcome IndexDocument(RunState& state, const std::string& dir, const std::string& name,
                         DescMode desc_mode, std::string desc, const SearchRecord* found,
                         const std::string& area) {
  if (dir.size() > kMaxIndexedDir) {
    NoteNamedTooLong(state, dir, name);
    return RunOutcome();
  }
  const std::string path = (!dir.empty() && dir.back() == '\\') ? dir + name : dir + "\\" + name;
  const FileFacts facts = GetFileFacts(path, found);
  // Workers read the files that follow in the search while this one is written.
  if (found != nullptr) ReadAheadSchedule(state, dir, *found, desc_mode, desc);
  desc = DescriptionFor(desc_mode, name, std::move(desc));
  const Document doc{dir, name, path, desc_mode, std::move(desc), found, area};
  FileInfoRow row;
  Known known = Known::kNo;
  LEXI_RETURN_IF_ERROR(LookUp(state, doc, &row, &known));
  // A file that cannot be opened (removed since its directory was listed, not readable) counts
  // as size 0, found by the walker as named directly: it is not read, and a new one gets no row.
  Source source;
  if (Wanted(state, doc, facts, row, known) && facts.bytes > 0 &&
      OpenText(state, doc, known, &source)) {
    return Read(state, doc, facts, row, known, source);
  }
  if (known == Known::kNo) return RunOutcome();
  return WriteBack(state, doc, row, known);
}

}  // namespace lexi

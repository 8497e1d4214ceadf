// The document reader. A document is looked up by name; it is read again whenever its date, time
// or size differs from its stored row, and a document read again replaces all of its FileInfo
// rows (its old split items included) with the items of this reading, so that its rows are
// always exactly items 1, 2, ... of one generation.
#include "indexer/document_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "common/fs/line_reader.h"
#include "common/text/number_format.h"
#include "common/text/strings.h"
#include "indexer/document_blocks.h"
#include "indexer/read_ahead.h"
#include "indexer/word_list.h"

namespace lexi {
namespace {

constexpr unsigned char kSpinner[8] = {46, 176, 177, 178, 219, 178, 177, 176};

void ShowSpinner(const RunState& state) {
  PrintAt(std::string(1, static_cast<char>(kSpinner[(state.spinner_pos - 1) & 7])), 9, 14, 12);
}

void AdvanceSpinner(RunState& state) {
  ShowSpinner(state);
  state.spinner_pos = state.spinner_pos >= 8 ? 1 : state.spinner_pos + 1;
}

void WriteTrace(RunState& state, const std::string& line) {
  if (state.trace == nullptr) return;
  std::string out = line + "\r\n";
  std::fwrite(out.data(), 1, out.size(), state.trace);
}

std::string Cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, std::min(width, text.size())));
}

std::string RightStrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The 8-character yy-mm-dd date, 5-character hh:mm time and size of the document.
struct FileFacts {
  std::string date;
  std::string time;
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
    facts.size = FileSize(path);
  } else {
    d = FoundDate(*found);
    facts.time = FoundTime(*found).substr(0, 5);
    facts.size = FoundSize(*found);
  }
  // mm-dd-yy or mm-dd-yyyy becomes yy-mm-dd.
  if (d.size() >= 5) facts.date = d.substr(d.size() - 2) + "-" + d.substr(0, 5);
  return facts;
}

// Looks the document up by name (ByName current). Leaves InfoRow holding its row when found;
// otherwise InfoRow.FileName is empty so that nothing of another document is written back.
Status LookUp(RunState& state, const std::string& name, const std::string& dir,
              const std::string& desc, bool* found_elsewhere) {
  TableStore& store = *state.store;
  const int table = state.file_info;
  // The key is cut as the columns cut the stored values, so a long directory is found again.
  const std::string key_name = Cut(name, 12);
  const std::string key_dir = Cut(dir, 67);
  const std::string key_area = Cut(state.settings->area, 8);
  LEXI_RETURN_IF_ERROR(store.SeekEqual(table, {key_name, key_dir, key_area}));
  if (!store.AtEnd(table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, table, &state.info_row));
    state.found_existing = true;
    if (desc != "*") state.info_row.FileDesc.Set(desc);
    return Status::Ok();
  }
  LEXI_RETURN_IF_ERROR(store.SeekGreaterOrEqual(table, {key_name, key_dir}));
  if (!store.AtEnd(table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, table, &state.info_row));
    if (state.info_row.FileName.Get() == RightStrip(key_name) &&
        state.info_row.DirName.Get() == RightStrip(key_dir)) {
      state.found_existing = true;
      *found_elsewhere = true;
      return Status::Ok();
    }
  }
  state.info_row.FileName.Set("");
  return Status::Ok();
}

// Removes every FileInfo row of `doc_num` (ByDoc), leaving ByName current again.
Status DeleteDocRows(RunState& state, int32_t doc_num) {
  TableStore& store = *state.store;
  const int table = state.file_info;
  FileInfoRow row;
  LEXI_RETURN_IF_ERROR(store.SetIndex(table, kByDoc));
  LEXI_RETURN_IF_ERROR(store.SeekEqual(table, {KeyValue(int64_t{doc_num})}));
  while (!store.AtEnd(table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, table, &row));
    if (row.DocNum != doc_num) break;
    LEXI_RETURN_IF_ERROR(store.DeleteRow(table));
    LEXI_RETURN_IF_ERROR(store.MoveNext(table));
  }
  return store.SetIndex(table, kByName);
}

// Writes a known document that was not read again back: the row found by name from InfoRow,
// and every other split item of the document with this run's generation and area.
Status WriteBackItems(RunState& state) {
  TableStore& store = *state.store;
  const int table = state.file_info;
  if (state.info_row.SplitDelim.Get().empty()) return UpdateRow(store, table, state.info_row);
  const int32_t doc_num = state.info_row.DocNum;
  FileInfoRow row;
  LEXI_RETURN_IF_ERROR(store.SetIndex(table, kByDoc));
  LEXI_RETURN_IF_ERROR(store.SeekEqual(table, {KeyValue(int64_t{doc_num})}));
  while (!store.AtEnd(table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, table, &row));
    if (row.DocNum != doc_num) break;
    FileInfoRow updated = row;
    if (row.SplitItem == state.info_row.SplitItem) {
      updated = state.info_row;
    } else {
      updated.Processed = state.info_row.Processed;
      updated.DirArea = state.info_row.DirArea;
    }
    if (!(updated == row)) LEXI_RETURN_IF_ERROR(UpdateRow(store, table, updated));
    LEXI_RETURN_IF_ERROR(store.MoveNext(table));
  }
  return store.SetIndex(table, kByName);
}

// Opens a document for reading: only a regular file is read (a pipe or device could wait
// forever), so it is opened without waiting and checked before any byte is read. Returns the
// descriptor (or -1) and sets *size to the file's full size.
int OpenDocument(const std::optional<std::string>& host, int64_t* size) {
  *size = -1;
  if (!host) return -1;
  int fd = open(host->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  *size = st.st_size;
  return fd;
}

// Reads the whole document (open as `fd`, -1 when it could not be opened, `remaining` bytes
// long) in blocks cut after their last line end; closes `fd`.
Status ReadBlocks(RunState& state, const std::string& path, int fd, int64_t remaining,
                  DescMode desc_mode) {
  DocumentBlocks blocks(fd, remaining);
  while (blocks.Begin()) {
    if (state.trace != nullptr) {
      Locate(15, 1);
      PrintLine(FormatUsing("DEBUG:  Block #####  in file \\                            \\",
                            {blocks.number(), path}));
    }
    AdvanceSpinner(state);
    // Not text: nothing of the file counts, and a first-line description stays "*".
    if (!blocks.Read()) break;
    if (blocks.number() == 1 && desc_mode == DescMode::kFirstLine)
      state.info_row.FileDesc.Set(*blocks.first_line());
    Status status = AddBlockWords(state, blocks.data(), blocks.size(), 1);
    if (!status.ok()) {
      if (fd >= 0) close(fd);
      return status;
    }
  }
  if (fd >= 0) close(fd);
  state.info_row.SplitLine2 = -1;
  state.info_row.WordCt = state.words_in_item;
  return FinishItem(state, true);
}

// Replays what a read-ahead worker found in the document, as ReadBlocks would have done it.
Status ReplayBlocks(RunState& state, const AheadDocument& ahead, DescMode desc_mode) {
  for (int i = 0; i < ahead.blocks; ++i) AdvanceSpinner(state);
  if (desc_mode == DescMode::kFirstLine && ahead.first_line)
    state.info_row.FileDesc.Set(*ahead.first_line);
  LEXI_RETURN_IF_ERROR(InsertWordRows(state, ahead.rows));
  state.words_in_item = ahead.words_in_item;
  state.info_row.SplitLine2 = -1;
  state.info_row.WordCt = state.words_in_item;
  return FinishItem(state, true);
}

// Reads the document line by line as a sequence of items that begin at the split string.
Status ReadLines(RunState& state, const std::string& path, const std::optional<std::string>& host,
                 DescMode desc_mode) {
  LineReader reader;
  if (host) reader.OpenHost(*host);
  std::string delimiter = state.entry.split;
  REPLACST(delimiter, "\r\n", "", nullptr, nullptr);
  state.info_row.SplitLine1 = 1;
  int32_t line_num = 0;
  int32_t item_lines = 0;
  std::string line;
  while (reader.is_open() && reader.ReadLine(&line)) {
    line = RightStrip(std::move(line));
    if (line_num < INT32_MAX) ++line_num;
    if (item_lines != 0 || !line.empty()) ++item_lines;
    if (state.trace != nullptr) {
      Locate(15, 1);
      PrintLine(FormatUsing("DEBUG:  Line ######  in file \\                            \\",
                            {line_num, path}));
    }
    AdvanceSpinner(state);
    // An empty delimiter (a split string of line ends alone) can never be on a line.
    if (!delimiter.empty() && line.find(delimiter) != std::string::npos) {
      if (line_num > 1) {
        state.info_row.SplitLine2 = line_num - 1;
        state.info_row.WordCt = state.words_in_item;
        LEXI_RETURN_IF_ERROR(FinishItem(state, false));
      }
      if (line != delimiter) {
        item_lines = 1;
        REPLACST(line, delimiter, "", nullptr, nullptr);
      } else {
        item_lines = 0;
      }
      state.info_row.SplitLine1 = line_num;
    }
    if (item_lines == 1 && desc_mode == DescMode::kFirstLine) state.info_row.FileDesc.Set(line);
    LEXI_RETURN_IF_ERROR(AddBlockWords(state, line.data(), line.size(), 1));
  }
  reader.Close();
  state.info_row.SplitLine2 = line_num;
  state.info_row.WordCt = state.words_in_item;
  return FinishItem(state, true);
}

}  // namespace

Status IndexDocument(RunState& state, const std::string& dir, const std::string& name,
                     DescMode desc_mode, std::string desc, const SearchRecord* found,
                     const std::string& area) {
  const std::string path = (!dir.empty() && dir.back() == '\\') ? dir + name : dir + "\\" + name;
  const FileFacts facts = GetFileFacts(path, found);
  // Workers read the files that follow in the search while this one is written.
  if (found != nullptr) ReadAheadSchedule(state, dir, *found, desc_mode, desc);

  bool include = true;
  for (const std::string& pattern : state.entry.exclusions) {
    if (MatchesPattern(pattern, name)) include = false;
  }

  state.found_existing = false;
  bool found_elsewhere = false;
  if (desc_mode == DescMode::kFileName) desc = name;
  if (desc_mode == DescMode::kFirstLine) desc = "*";
  LEXI_RETURN_IF_ERROR(LookUp(state, name, dir, desc, &found_elsewhere));

  FileInfoRow& row = state.info_row;
  if (state.found_existing) {
    // Any change of date, time or size means the file was written since it was indexed.
    FixedText<8> date;
    date.Set(facts.date);
    FixedText<5> time;
    time.Set(facts.time);
    include = !(row.Date == date) || !(row.Time == time) || row.Size != facts.size;
  }
  // The size column holds the low 32 bits; the true size decides whether the file is empty.
  int64_t size64 = facts.size;
  if (include && facts.size <= 0) size64 = std::max<int64_t>(FileSize64(path), 0);
  if (size64 == 0) include = false;

  if (!include) {
    if (found_elsewhere) row.DirArea.Set(area);
    if (desc != "*") row.FileDesc.Set(desc);
    return Status::Ok();
  }

  state.split_counter = 1;
  row.DirArea.Set(area);
  row.DirName.Set(dir);
  row.FileName.Set(name);
  row.Date.Set(facts.date);
  row.Time.Set(facts.time);
  row.Size = facts.size;
  row.FileDesc.Set(desc);
  row.SplitItem = 1;
  row.SplitDelim.Set(state.entry.split);
  row.SplitLine1 = 0;
  if (state.docs_indexed < INT32_MAX) ++state.docs_indexed;
  // The file is resolved and opened once; its size as opened counts in the byte total.
  int64_t opened_size = -1;
  AheadDocument ahead;
  const bool read_ahead =
      found != nullptr && !state.found_existing && ReadAheadTake(state, *found, desc, &ahead);
  std::optional<std::string> host;
  int fd = -1;
  if (read_ahead) {
    opened_size = ahead.opened_size;
  } else {
    host = HostPath(path);
    fd = OpenDocument(host, &opened_size);
  }
  if (facts.size > 0) size64 = std::max<int64_t>(opened_size, facts.size);
  state.bytes_indexed += size64;
  // Whatever happens below, the descriptor is closed: by ReadBlocks, or here.
  struct FdCloser {
    int* fd;
    ~FdCloser() {
      if (*fd >= 0) close(*fd);
    }
  } closer{&fd};

  if (!state.found_existing) {
    ++state.max_doc_num;
    state.cur_doc_num = row.DocNum = state.max_doc_num;
  } else {
    state.cur_doc_num = row.DocNum;
    if (state.disposition == Disposition::kNew) {
      LEXI_RETURN_IF_ERROR(
          DeleteDocWordsUnindexed(state, *state.store, state.word_rec, state.cur_doc_num));
    } else {
      LEXI_RETURN_IF_ERROR(DeleteDocWords(state, *state.store, state.word_rec, state.cur_doc_num));
    }
    // The items of this reading replace every old row of the document.
    LEXI_RETURN_IF_ERROR(DeleteDocRows(state, state.cur_doc_num));
    state.found_existing = false;
  }

  ClearDocWords(state.doc_words);
  state.words_in_item = 0;
  if (read_ahead) {
    // The worker cut the description first, as below; only rows it had to write are left.
    LEXI_RETURN_IF_ERROR(InsertWordRows(state, ahead.desc_rows));
  } else if (state.settings->title_weight != 0) {
    std::string copy = desc;
    LEXI_RETURN_IF_ERROR(AddWords(state, copy, state.settings->title_weight));
  }
  state.words_in_item = 0;

  Locate(9, 1);
  PrintLine(FormatUsing("Parsing ####   \\                                         \\",
                        {state.docs_indexed, path}));
  ShowSpinner(state);

  Key key = ReadKeyNow();
  if (key.ch == kKeyEsc) {
    PrintLine("Escape pressed.  Aborting...");
    state.stop = RunStop::kEscape;
    row.FileName.Set("");
    ClearDocWords(state.doc_words);
    return Status::Ok();
  }

  if (read_ahead) return ReplayBlocks(state, ahead, desc_mode);
  if (state.entry.split.empty()) {
    const int blocks_fd = fd;
    fd = -1;
    return ReadBlocks(state, path, blocks_fd, opened_size, desc_mode);
  }
  return ReadLines(state, path, host, desc_mode);
}

Status FinishItem(RunState& state, bool last) {
  FileInfoRow& row = state.info_row;
  if (row.FileName.Get().empty()) return Status::Ok();
  if (!state.doc_words.entries.empty()) LEXI_RETURN_IF_ERROR(FlushWords(state, true));
  row.Processed = state.run_generation;
  if (state.found_existing) {
    LEXI_RETURN_IF_ERROR(WriteBackItems(state));
  } else {
    LEXI_RETURN_IF_ERROR(InsertRow(*state.store, state.file_info, row));
  }

  int32_t total = 0;
  LEXI_RETURN_IF_ERROR(state.store->RowCount(state.word_rec, &total));
  total = WorkWordRowCount(state, total);
  Locate(8, 1);
  PrintLine(FormatUsing(
      "\\      \\: \\                                      \\ Words #####  Total ######",
      {TimeOfDay(), row.DirName.Get() + row.FileName.Get(), state.words_in_item, total}));

  if (state.trace != nullptr) {
    auto num = [](int64_t n) { return ConsoleNumber(n); };
    WriteTrace(state, PrintZones({num(row.DocNum), std::string(row.DirArea.Raw()),
                                  std::string(row.DirName.Raw())}));
    WriteTrace(state, PrintZones({"", num(row.SplitItem), num(row.SplitLine1), num(row.SplitLine2),
                                  std::string(row.SplitDelim.Raw())}));
    WriteTrace(state, PrintZones({"", std::string(row.FileName.Raw()), std::string(row.Date.Raw()),
                                  std::string(row.Time.Raw())}));
    WriteTrace(state, PrintZones({"", num(row.Size), num(row.WordCt), num(row.Processed)}));
    WriteTrace(state, PrintZones({"", std::string(row.FileDesc.Raw())}));
  }

  if (last) {
    row.FileName.Set("");
    state.found_existing = false;
  } else {
    ++state.split_counter;
    row.SplitItem = state.split_counter;
  }
  state.words_in_item = 0;
  return Status::Ok();
}

}  // namespace lexi

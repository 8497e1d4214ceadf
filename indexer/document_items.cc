// The FileInfo rows of a document. A document read again gets its old rows removed first, so
// that its rows are always exactly items 1, 2, ... of one generation; a known split document
// that is not read again has all of its item rows stamped, not only the one found by name.
#include "indexer/document_items.h"

#include <cstdio>
#include <string>

#include "common/console/console.h"
#include "common/fs/file_services.h"
#include "common/text/number_format.h"
#include "indexdb/table_store.h"
#include "indexer/word_list.h"

namespace lexi {
namespace {

constexpr int kItemRow = 8;  // the screen line of the item written last

void WriteTrace(RunState& state, const std::string& line) {
  std::string out = line + "\r\n";
  std::fwrite(out.data(), 1, out.size(), state.trace);
}

// Line 8: the time, the document, the item's words and the word rows so far; with /DEBUG the
// row in the trace file.
Status ShowItem(RunState& state, const FileInfoRow& row) {
  int32_t total = 0;
  LEXI_RETURN_IF_ERROR(state.store->RowCount(state.word_rec, &total));
  total = WorkWordRowCount(state, total);
  Locate(kItemRow, 1);
  PrintLineToEnd(FormatUsing(
      "\\      \\: \\                                      \\ Words #####  Total ######",
      {TimeOfDay(), row.DirName.Get() + row.FileName.Get(), state.words_in_item, total}));
  if (state.trace == nullptr) return Status::Ok();
  auto num = [](int64_t n) { return ConsoleNumber(n); };
  WriteTrace(state, PrintZones({num(row.DocNum), std::string(row.DirArea.Raw()),
                                std::string(row.DirName.Raw())}));
  WriteTrace(state, PrintZones({"", num(row.SplitItem), num(row.SplitLine1), num(row.SplitLine2),
                                std::string(row.SplitDelim.Raw())}));
  WriteTrace(state, PrintZones({"", std::string(row.FileName.Raw()), std::string(row.Date.Raw()),
                                std::string(row.Time.Raw())}));
  WriteTrace(state, PrintZones({"", num(row.Size), num(row.WordCt), num(row.Processed)}));
  WriteTrace(state, PrintZones({"", std::string(row.FileDesc.Raw())}));
  return Status::Ok();
}

// The row found by name, and the generation and area of the document's other items.
Status WriteBackItems(RunState& state, const FileInfoRow& found) {
  TableStore& store = *state.store;
  const int table = state.file_info;
  if (found.SplitDelim.Get().empty()) return UpdateRow(store, table, found);
  FileInfoRow row;
  LEXI_RETURN_IF_ERROR(store.SetIndex(table, kByDoc));
  LEXI_RETURN_IF_ERROR(store.SeekEqual(table, {KeyValue(int64_t{found.DocNum})}));
  while (!store.AtEnd(table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, table, &row));
    if (row.DocNum != found.DocNum) break;
    FileInfoRow updated = row;
    if (row.SplitItem == found.SplitItem) {
      updated = found;
    } else {
      updated.Processed = found.Processed;
      updated.DirArea = found.DirArea;
    }
    if (!(updated == row)) LEXI_RETURN_IF_ERROR(UpdateRow(store, table, updated));
    LEXI_RETURN_IF_ERROR(store.MoveNext(table));
  }
  return store.SetIndex(table, kByName);
}

}  // namespace

Status FinishItem(RunState& state, FileInfoRow& row, bool last) {
  if (!state.doc_words.entries.empty()) LEXI_RETURN_IF_ERROR(FlushWords(state, true));
  row.Processed = state.run_generation;
  LEXI_RETURN_IF_ERROR(InsertRow(*state.store, state.file_info, row));
  LEXI_RETURN_IF_ERROR(ShowItem(state, row));
  if (!last) {
    ++state.split_counter;
    row.SplitItem = state.split_counter;
  }
  state.words_in_item = 0;
  return Status::Ok();
}

Status WriteBackDocument(RunState& state, FileInfoRow& row) {
  row.Processed = state.run_generation;
  LEXI_RETURN_IF_ERROR(WriteBackItems(state, row));
  LEXI_RETURN_IF_ERROR(ShowItem(state, row));
  state.words_in_item = 0;
  return Status::Ok();
}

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

}  // namespace lexi

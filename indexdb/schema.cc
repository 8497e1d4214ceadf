// FileInfo and WordRec: layouts, index keys, row images, file family and listing line.
#include "indexdb/schema.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "indexdb/row_image.h"

namespace lexi {
namespace {

// Takes its text by value, so the caller's string is untouched. Only blanks at the end go, not
// tabs, and a text of blanks alone comes back empty.
std::string RightStrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The column order is a contract with EncodeRow and DecodeRow for FileInfoRow, which walk the same
// fields without consulting this layout. Packed without gaps the columns take 336 bytes: DocNum at
// 0, DirArea at 4, DirName at 12, FileName at 79 and so on to Processed at 334. A column added,
// moved or resized here must change in both functions too.
const Layout& FileInfoLayout() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Layout layout{
      {Int32Column("DocNum"), TextColumn("DirArea", 8), TextColumn("DirName", 67),
       TextColumn("FileName", 12), TextColumn("Date", 8), TextColumn("Time", 5),
       Int16Column("SplitItem"), TextColumn("SplitDelim", 12), Int32Column("SplitLine1"),
       Int32Column("SplitLine2"), Int32Column("Size"), Int32Column("WordCt"),
       TextColumn("FileDesc", 200), Int16Column("Processed")}};
  return layout;
}

// Offsets are Word 0, WordCt 10, DocNum 12, SplitItem 16, 18 bytes in all; kWordRecRowIsImage
// tests the struct against the same numbers.
const Layout& WordRecLayout() {
  static const Layout layout{{TextColumn("Word", 10), Int16Column("WordCt"), Int32Column("DocNum"),
                              Int16Column("SplitItem")}};
  return layout;
}

// Key columns are given by name, so each must be spelled as in FileInfoLayout.
const std::vector<std::string>& FileInfoByDocKey() {
  static const std::vector<std::string> key{"DocNum", "SplitItem"};
  return key;
}
const std::vector<std::string>& FileInfoByNameKey() {
  static const std::vector<std::string> key{"FileName", "DirName", "DirArea"};
  return key;
}
// WordCt is not part of the key, so an update that changes only the count leaves the key columns
// as they were.
const std::vector<std::string>& WordRecByWordKey() {
  static const std::vector<std::string> key{"Word", "DocNum", "SplitItem"};
  return key;
}
const std::vector<std::string>& WordRecByDocKey() {
  static const std::vector<std::string> key{"DocNum", "SplitItem"};
  return key;
}

// Each call advances the writer by the size of the field's own type, so changing a field's type in
// the struct shifts everything after it. `image` needs room for all 336 bytes.
void EncodeRow(const FileInfoRow& row, char* image) {
  RowWriter w(image);
  w.Int(row.DocNum);
  w.Text(row.DirArea);
  w.Text(row.DirName);
  w.Text(row.FileName);
  w.Text(row.Date);
  w.Text(row.Time);
  w.Int(row.SplitItem);
  w.Text(row.SplitDelim);
  // Lands at offset 118, which is no multiple of 4; the writer's memcpy makes such unaligned
  // places harmless.
  w.Int(row.SplitLine1);
  w.Int(row.SplitLine2);
  w.Int(row.Size);
  w.Int(row.WordCt);
  w.Text(row.FileDesc);
  w.Int(row.Processed);
}

// Must read in exactly the order EncodeRow writes, since the image carries no tags or lengths to
// catch a mismatch.
void DecodeRow(const char* image, FileInfoRow* row) {
  RowReader r(image);
  r.Int(&row->DocNum);
  r.Text(&row->DirArea);
  r.Text(&row->DirName);
  r.Text(&row->FileName);
  r.Text(&row->Date);
  r.Text(&row->Time);
  r.Int(&row->SplitItem);
  r.Text(&row->SplitDelim);
  r.Int(&row->SplitLine1);
  r.Int(&row->SplitLine2);
  r.Int(&row->Size);
  r.Int(&row->WordCt);
  r.Text(&row->FileDesc);
  r.Int(&row->Processed);
}

void EncodeRow(const WordRecRow& row, char* image) {
  RowWriter w(image);
  w.Text(row.Word);
  w.Int(row.WordCt);
  w.Int(row.DocNum);
  w.Int(row.SplitItem);
}

void DecodeRow(const char* image, WordRecRow* row) {
  RowReader r(image);
  r.Text(&row->Word);
  r.Int(&row->WordCt);
  r.Int(&row->DocNum);
  r.Int(&row->SplitItem);
}

// Decodes only after a successful read, so on failure `row` keeps its old contents.
Status ReadRow(TableStore& store, int handle, FileInfoRow* row) {
  char image[kFileInfoImageSize];
  Status status = store.ReadRow(handle, image);
  if (status.ok()) DecodeRow(image, row);
  return status;
}

// WordRecRow lays its fields out as the row image does (column order, no gaps, padding only at
// the end), so its rows pass through the store as they are: a scan's row is assembled straight
// into the caller's struct, and nothing is copied through a separate image.
constexpr bool kWordRecRowIsImage =
    std::is_trivially_copyable_v<WordRecRow> && std::is_standard_layout_v<WordRecRow> &&
    sizeof(WordRecRow) >= kWordRecImageSize && offsetof(WordRecRow, Word) == 0 &&
    offsetof(WordRecRow, WordCt) == 10 && offsetof(WordRecRow, DocNum) == 12 &&
    offsetof(WordRecRow, SplitItem) == 16;

// Returns the one Status object it gets (no copies): this runs once per row of a scan.
Status ReadRow(TableStore& store, int handle, WordRecRow* row) {
  // The struct may be longer than the image: with 4-byte alignment it has 20 bytes against 18, and
  // the last two are padding that belongs to no column.
  if constexpr (kWordRecRowIsImage) {
    // The store writes the whole image or, failing, nothing.
    return store.ReadRow(handle, reinterpret_cast<char*>(row));
  } else {
    char image[kWordRecImageSize];
    Status status = store.ReadRow(handle, image);
    if (status.ok()) DecodeRow(image, row);
    return status;
  }
}

Status InsertRow(TableStore& store, int handle, const FileInfoRow& row) {
  char image[kFileInfoImageSize];
  EncodeRow(row, image);
  return store.InsertRow(handle, image);
}

Status InsertRow(TableStore& store, int handle, const WordRecRow& row) {
  // No length is passed along, so the bytes at the pointer must already be in image order, which
  // the constant guarantees.
  if constexpr (kWordRecRowIsImage) {
    return store.InsertRow(handle, reinterpret_cast<const char*>(&row));
  } else {
    char image[kWordRecImageSize];
    EncodeRow(row, image);
    return store.InsertRow(handle, image);
  }
}

Status UpdateRow(TableStore& store, int handle, const FileInfoRow& row) {
  char image[kFileInfoImageSize];
  EncodeRow(row, image);
  return store.UpdateRow(handle, image);
}

// Encodes in either case; where the struct matches the image this yields the same 18 bytes that
// InsertRow passes directly.
Status UpdateRow(TableStore& store, int handle, const WordRecRow& row) {
  char image[kWordRecImageSize];
  EncodeRow(row, image);
  return store.UpdateRow(handle, image);
}

// The family shares one core name and differs only in the suffix, which is appended without
// looking for an extension: "A.B" gives "A.B.ISA".
std::string InstalledName(std::string_view core) { return std::string(core) + ".ISA"; }
std::string WorkName(std::string_view core) { return std::string(core) + ".ISF"; }
std::string ScratchName(std::string_view core) { return std::string(core) + ".IS2"; }
std::string ListingName(std::string_view core) { return std::string(core) + ".PRN"; }
std::string ControlName(std::string_view core) { return std::string(core) + ".CTL"; }

// Gives eleven comma-separated fields in an order of its own, not the layout's; SplitDelim and
// Processed are left out.
std::string ListingLine(const FileInfoRow& row) {
  std::string line;
  line += std::to_string(row.DocNum) + ",";
  // Stripped after joining, so only blanks at the end of the whole name go, and an empty file name
  // leaves the directory without trailing blanks.
  line += Quoted(RightStrip(row.DirName.Get() + row.FileName.Get())) + ",";
  line += Quoted(std::string(row.Date.Raw())) + ",";
  line += Quoted(std::string(row.Time.Raw())) + ",";
  line += std::to_string(row.Size) + ",";
  line += std::to_string(row.WordCt) + ",";
  line += Quoted(row.DirArea.Get()) + ",";
  line += std::to_string(row.SplitItem) + ",";
  line += std::to_string(row.SplitLine1) + ",";
  line += std::to_string(row.SplitLine2) + ",";
  line += Quoted(row.FileDesc.Get());
  // The line end is part of the result, so a caller writes lines one after the other as they are.
  line += "\r\n";
  return line;
}

}  // namespace lexi

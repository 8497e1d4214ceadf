// The index database schema: layouts, row images through the store, names and listing lines.
#include "indexdb/schema.h"

#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

// Pins the byte positions that stored rows depend on: moving or resizing a column changes how
// existing images are read. The key checks need Find to give a negative number for a name the
// layout lacks.
TEST(SchemaTest, LayoutsMatchTheRowImages) {
  EXPECT_EQ(FileInfoLayout().columns.size(), 14u);
  EXPECT_EQ(FileInfoLayout().ImageSize(), kFileInfoImageSize);
  EXPECT_EQ(WordRecLayout().columns.size(), 4u);
  EXPECT_EQ(WordRecLayout().ImageSize(), kWordRecImageSize);
  const Layout& f = FileInfoLayout();
  EXPECT_EQ(f.Offset(f.Find("FileDesc")), 134u);
  EXPECT_EQ(f.Offset(f.Find("Processed")), 334u);
  EXPECT_EQ(WordRecLayout().Offset(WordRecLayout().Find("SplitItem")), 16u);
  for (const auto* key : {&FileInfoByDocKey(), &FileInfoByNameKey()}) {
    for (const std::string& column : *key) EXPECT_GE(f.Find(column), 0) << column;
  }
  for (const auto* key : {&WordRecByWordKey(), &WordRecByDocKey()}) {
    for (const std::string& column : *key) EXPECT_GE(WordRecLayout().Find(column), 0) << column;
  }
}

// Values picked to show the edge cases of encoding and listing: a negative line number, a zero
// count, quotes inside the description and two blanks at its end.
FileInfoRow SampleFile() {
  FileInfoRow row;
  row.DocNum = 12;
  row.DirArea.Set("MEMOS");
  row.DirName.Set("C:\\DOCS\\MEMOS\\");
  row.FileName.Set("REPORT.TXT");
  row.Date.Set("99-12-31");
  row.Time.Set("08:05");
  row.SplitItem = 2;
  row.SplitDelim.Set("@@");
  row.SplitLine1 = 40;
  row.SplitLine2 = -1;
  row.Size = 123456;
  row.WordCt = 0;
  row.FileDesc.Set("The \"big\" report  ");
  row.Processed = 1;
  return row;
}

TEST(SchemaTest, RowImagesRoundTrip) {
  FileInfoRow file = SampleFile(), file_back;
  char image[kFileInfoImageSize];
  EncodeRow(file, image);
  // DirArea starts at byte 4 and is filled up with blanks to its eight bytes.
  EXPECT_EQ(std::string(image + 4, 8), "MEMOS   ");
  DecodeRow(image, &file_back);
  EXPECT_EQ(file_back, file);
  WordRecRow word, word_back;
  word.Word.Set("EXTRAORDINARY");  // cut to ten
  word.WordCt = -3;
  // Too large for 16 bits, so a DocNum stored in a narrower field would not come back; the -3
  // above does the same for a lost sign.
  word.DocNum = 70000;
  word.SplitItem = 4;
  char small[kWordRecImageSize];
  EncodeRow(word, small);
  EXPECT_EQ(std::string(small, 10), "EXTRAORDIN");
  DecodeRow(small, &word_back);
  EXPECT_EQ(word_back, word);
}

TEST_F(StoreTest, TypedRowsThroughTheStore) {
  TableStore store;
  int files = 0, words = 0;
  ASSERT_TRUE(store.OpenTable(path_, kFileInfo, FileInfoLayout(), &files).ok());
  ASSERT_TRUE(store.OpenTable(path_, kWordRec, WordRecLayout(), &words).ok());
  ASSERT_TRUE(store.CreateIndex(files, kByName, false, FileInfoByNameKey()).ok());
  ASSERT_TRUE(store.CreateIndex(words, kByWord, false, WordRecByWordKey()).ok());
  FileInfoRow file = SampleFile();
  ASSERT_TRUE(InsertRow(store, files, file).ok());
  WordRecRow sentinel, word;
  sentinel.Word.Set(kSentinelWord);
  sentinel.DocNum = 12;
  word.Word.Set("ZYZZYVA");
  word.DocNum = 12;
  word.SplitItem = 1;
  ASSERT_TRUE(InsertRow(store, words, sentinel).ok());
  ASSERT_TRUE(InsertRow(store, words, word).ok());
  ASSERT_TRUE(store.SetIndex(words, kByWord).ok());
  // The sentinel has to sort after any real word, even ZYZZYVA, so the last row by word is the
  // sentinel although it was inserted first.
  ASSERT_TRUE(store.MoveLast(words).ok());
  WordRecRow last;
  ASSERT_TRUE(ReadRow(store, words, &last).ok());
  EXPECT_EQ(last.Word.Raw(), kSentinelWord);
  last.DocNum = 13;
  ASSERT_TRUE(UpdateRow(store, words, last).ok());
  ASSERT_TRUE(store.SeekEqual(words, {std::string("\xFF")}).ok());
  // Reading into `last` overwrites the 13 set by hand, so an update that never reached the store
  // would show as 12.
  ASSERT_TRUE(ReadRow(store, words, &last).ok());
  EXPECT_EQ(last.DocNum, 13);
  ASSERT_TRUE(store.SetIndex(files, kByName).ok());
  // The key parts go in the order of the index columns, file name first and then directory.
  ASSERT_TRUE(store.SeekEqual(files, {std::string("REPORT.TXT"), std::string("C:\\DOCS\\MEMOS\\")}).ok());
  FileInfoRow back;
  ASSERT_TRUE(ReadRow(store, files, &back).ok());
  EXPECT_EQ(back, file);
  back.WordCt = 99;
  ASSERT_TRUE(UpdateRow(store, files, back).ok());
  // `file` still holds a word count of 0 here, so 99 can only come from the store. No new seek is
  // made: the update leaves the handle on its row.
  ASSERT_TRUE(ReadRow(store, files, &file).ok());
  EXPECT_EQ(file.WordCt, 99);
}

// Each name is the base with an extension added, and a path in front is kept. The base must come
// without an extension of its own.
TEST(SchemaTest, FileFamilyNames) {
  EXPECT_EQ(InstalledName("C:\\X\\DOCS"), "C:\\X\\DOCS.ISA");
  EXPECT_EQ(WorkName("DOCS"), "DOCS.ISF");
  EXPECT_EQ(ScratchName("DOCS"), "DOCS.IS2");
  EXPECT_EQ(ListingName("DOCS"), "DOCS.PRN");
  EXPECT_EQ(ControlName("DOCS"), "DOCS.CTL");
}

TEST(SchemaTest, ListingLineShowsEachFieldsForm) {
  // Numbers stand bare and texts in quotes; directory and file name join into one field. Blanks at
  // the end of the description are cut, while quotes inside it stay as they are. SplitDelim and
  // Processed do not appear.
  EXPECT_EQ(ListingLine(SampleFile()),
            "12,\"C:\\DOCS\\MEMOS\\REPORT.TXT\",\"99-12-31\",\"08:05\",123456,0,\"MEMOS\","
            "2,40,-1,\"The \"big\" report\"\r\n");
  FileInfoRow bare;  // blank texts: empty fields, Date and Time still full width
  bare.DocNum = -5;
  EXPECT_EQ(ListingLine(bare), "-5,\"\",\"        \",\"     \",0,0,\"\",0,0,0,\"\"\r\n");
}

}  // namespace
}  // namespace lexi

// What the file format and the open modes keep: an older file is refused by name; a table kept
// only in its indexes reads as one that keeps its rows (insertion order included) in a third of
// the room; temporary tables start empty, are not written at close and reuse their file; the
// reads of chosen columns and of many rows at once, and inserts of many.
#include <lmdb.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

// A file as the first format wrote it: the catalogue without a format number.
void WriteFirstFormatFile(const std::string& path) {
  MDB_env* env = nullptr;
  ASSERT_EQ(mdb_env_create(&env), 0);
  mdb_env_set_maxdbs(env, 8);
  ASSERT_EQ(mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOLOCK, 0644), 0);
  MDB_txn* txn = nullptr;
  ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
  MDB_dbi schema, rows;
  ASSERT_EQ(mdb_dbi_open(txn, "_Schema", MDB_CREATE, &schema), 0);
  ASSERT_EQ(mdb_dbi_open(txn, "Small", MDB_CREATE, &rows), 0);
  std::string key = "table:Small", layout = "Name t6\nA i2\nB i4\n";
  MDB_val k{key.size(), key.data()}, v{layout.size(), layout.data()};
  ASSERT_EQ(mdb_put(txn, schema, &k, &v, 0), 0);
  char row_key[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  std::string image = SmallImage({"OLD", 1, 2});
  MDB_val rk{8, row_key}, rv{image.size(), image.data()};
  ASSERT_EQ(mdb_put(txn, rows, &rk, &rv, 0), 0);
  ASSERT_EQ(mdb_txn_commit(txn), 0);
  mdb_env_close(env);
}

TEST_F(StoreTest, FileOfTheFirstFormatIsRefusedByName) {
  WriteFirstFormatFile(path_);
  const auto size = std::filesystem::file_size(path_);
  for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
    TableStore store;
    int h = 0;
    Status status = store.OpenTable(path_, "Small", SmallLayout(), &h, mode);
    EXPECT_EQ(status.message(), "Database " + path_ +
                                    " : made in file format 1, which this version cannot read; "
                                    "build it again");
  }
  EXPECT_EQ(std::filesystem::file_size(path_), size);  // untouched
}

TEST_F(StoreTest, TableKeptInItsIndexesReadsAsBefore) {
  const std::string kept_path = dir_ + "/KEPT.ISF";
  const std::string rows_path = dir_ + "/ROWS.ISF";
  std::mt19937 random(3);
  std::vector<SmallRow> rows;
  for (int32_t i = 0; i < 20000; ++i) {
    rows.push_back({std::string(1, static_cast<char>('A' + random() % 20)),
                    static_cast<int16_t>(random() % 100), i});
  }
  for (const std::string& path : {kept_path, rows_path}) {
    TableStore store(Options());
    int h = 0;
    ASSERT_TRUE(store.OpenTable(path, "Small", SmallLayout(), &h).ok());
    ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name", "A"}).ok());
    ASSERT_TRUE(store.CreateIndex(h, "ByB", false, {"B"}).ok());
    if (path == kept_path) {
      ASSERT_TRUE(store.KeepRowsInIndexesOnly(h).ok());
    }
    for (const SmallRow& row : rows) Insert(store, h, row);
    ASSERT_TRUE(store.CloseAll().ok());
  }
  // A third of the room, near enough: the rows are not kept apart as well.
  EXPECT_LT(std::filesystem::file_size(kept_path) * 3, std::filesystem::file_size(rows_path) * 2);
  TableStore kept, plain;
  int p = 0;
  ASSERT_TRUE(plain.OpenTable(rows_path, "Small", SmallLayout(), &p, OpenMode::kReadOnly).ok());
  int hk = 0;
  ASSERT_TRUE(kept.OpenTable(kept_path, "Small", SmallLayout(), &hk, OpenMode::kReadOnly).ok());
  for (const char* index : {"", "ByName", "ByB"}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(kept.SetIndex(hk, index).ok());
    ASSERT_TRUE(plain.SetIndex(p, index).ok());
    EXPECT_EQ(AllB(kept, hk), AllB(plain, p));
  }
  int32_t count = 0;
  ASSERT_TRUE(kept.RowCount(hk, &count).ok());
  EXPECT_EQ(count, 20000);
  // Rows are kept in one place or the other: a table without an index cannot give them up.
  TableStore store;
  int bare = Open(store, "Bare");
  EXPECT_NE(store.KeepRowsInIndexesOnly(bare).message().find("has no index"), std::string::npos);
}

TEST_F(StoreTest, TableKeptInItsIndexesKeepsInsertionOrderThroughWrites) {
  {
    TableStore store(Options());
    int h = Open(store);
    ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());
    for (int32_t b : {5, 3, 9, 1}) Insert(store, h, {"X", 0, b});
    ASSERT_TRUE(store.KeepRowsInIndexesOnly(h).ok());
    EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{5, 3, 9, 1}));
    Insert(store, h, {"A", 0, 7});  // after the order was first read
    ASSERT_TRUE(store.MoveFirst(h).ok());
    ASSERT_TRUE(store.MoveNext(h).ok());
    ASSERT_TRUE(store.DeleteRow(h).ok());  // the 3
    ASSERT_TRUE(store.MoveNext(h).ok());
    EXPECT_EQ(Read(store, h).b, 9);
    std::string image = SmallImage({"Z", 0, 90});
    ASSERT_TRUE(store.UpdateRow(h, image.data()).ok());  // keeps its place
    EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{5, 90, 1, 7}));
  }
  TableStore reader;
  int h = Open(reader, "Small", OpenMode::kReadOnly);
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{5, 90, 1, 7}));
  ASSERT_TRUE(reader.SetIndex(h, "ByName").ok());
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{7, 5, 1, 90}));
}

TEST_F(StoreTest, TemporaryTablesStartEmptyAndReuseTheirFile) {
  {
    std::ofstream junk(path_);
    junk << "whatever was there";
  }
  TableStore store(Options());
  for (int search = 0; search < 3; ++search) {
    SCOPED_TRACE(search);
    int h = 0;
    ASSERT_TRUE(store.OpenTable(path_, "Hits", SmallLayout(), &h, OpenMode::kTemporary).ok());
    int32_t count = -1;
    ASSERT_TRUE(store.RowCount(h, &count).ok());
    EXPECT_EQ(count, 0);  // nothing of the search before
    // Rows first, the index once they are in; then one kept only in its index from the start.
    for (int32_t b : {4, 2, 8, 6}) Insert(store, h, {"T", 0, b + search});
    ASSERT_TRUE(store.CreateIndex(h, "ByB", false, {"B"}).ok());
    ASSERT_TRUE(store.SetIndex(h, "ByB").ok());
    EXPECT_EQ(AllB(store, h),
              (std::vector<int32_t>{2 + search, 4 + search, 6 + search, 8 + search}));
    int w = 0;
    ASSERT_TRUE(store.OpenTable(path_, "Wins", SmallLayout(), &w, OpenMode::kTemporary).ok());
    ASSERT_TRUE(store.CreateIndex(w, "ByA", false, {"A"}).ok());
    ASSERT_TRUE(store.KeepRowsInIndexesOnly(w).ok());
    for (int16_t a : {3, -1, 2}) Insert(store, w, {"W", a, a});
    ASSERT_TRUE(store.SetIndex(w, "ByA").ok());
    ASSERT_TRUE(store.MoveLast(w).ok());
    EXPECT_EQ(Read(store, w).a, 3);
    ASSERT_TRUE(store.CloseTable(h).ok());
    ASSERT_TRUE(store.CloseTable(w).ok());
    // Not opened as a database while the store keeps it.
    int other = 0;
    EXPECT_NE(store.OpenTable(path_, "Hits", SmallLayout(), &other).message().find("temporary"),
              std::string::npos);
  }
  // Nothing was committed: the file holds no table of the searches.
  ASSERT_TRUE(store.CloseAll().ok());
  TableStore reader;
  int h = 0;
  EXPECT_FALSE(reader.OpenTable(path_, "Hits", SmallLayout(), &h, OpenMode::kReadOnly).ok());
}

TEST_F(StoreTest, LargeTemporaryTableOutgrowsItsSmallMap) {
  TableStore store(Options());
  int h = 0;
  ASSERT_TRUE(store.OpenTable(path_, "Hits", SmallLayout(), &h, OpenMode::kTemporary).ok());
  ASSERT_TRUE(store.CreateIndex(h, "ByB", false, {"B"}).ok());
  ASSERT_TRUE(store.KeepRowsInIndexesOnly(h).ok());
  constexpr int32_t kRows = 3000000;  // about 100 MB of entries: more than the first map
  std::vector<char> images(12 * 1000);
  for (int32_t i = 0; i < kRows; i += 1000) {
    for (int32_t j = 0; j < 1000; ++j) {
      const auto b = static_cast<int32_t>(int64_t{i + j} * 7919 % kRows);
      const std::string image = SmallImage({"R", 0, b});
      std::memcpy(images.data() + 12 * j, image.data(), 12);
    }
    ASSERT_TRUE(store.InsertRows(h, images.data(), 1000).ok());
  }
  ASSERT_TRUE(store.SetIndex(h, "ByB").ok());
  ASSERT_TRUE(store.MoveFirst(h).ok());
  int32_t expect = 0;
  char rows[12 * 500];
  int count = 500;
  while (count == 500) {
    ASSERT_TRUE(store.ReadRows(h, rows, 500, &count).ok());
    for (int i = 0; i < count; ++i) ASSERT_EQ(SmallFromImage(rows + 12 * i).b, expect++);
  }
  EXPECT_EQ(expect, kRows);
  EXPECT_TRUE(store.AtEnd(h));
  EXPECT_GE(store.stats().map_growths, 1u);
}

TEST_F(StoreTest, ChosenColumnsAndRowsAtOnce) {
  TableStore store(Options());
  int h = Open(store);
  ASSERT_TRUE(store.CreateIndex(h, "ByA", false, {"A"}).ok());
  for (int16_t a = 0; a < 600; ++a) Insert(store, h, {"N" + std::to_string(a % 10), a, a * 3});
  for (const char* index : {"", "ByA"}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(store.SetIndex(h, index).ok());
    ASSERT_TRUE(store.SeekGreaterOrEqual(h, {int64_t{0}}).ok() || std::string(index).empty());
    ASSERT_TRUE(store.MoveFirst(h).ok());
    ASSERT_TRUE(store.MoveNext(h).ok());
    char image[12];
    std::memset(image, '*', 12);
    ASSERT_TRUE(store.ReadColumns(h, uint64_t{1} << 2, image).ok());  // B alone
    int32_t b = 0;
    std::memcpy(&b, image + 8, 4);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(std::string(image, 8), std::string(8, '*'));
    // Rows at once: in runs of 7 across every block, as ReadRow and MoveNext would give them.
    ASSERT_TRUE(store.MoveFirst(h).ok());
    std::vector<int32_t> got;
    char rows[12 * 7];
    int count = 7;
    while (count == 7) {
      ASSERT_TRUE(store.ReadRows(h, rows, 7, &count).ok());
      for (int i = 0; i < count; ++i) got.push_back(SmallFromImage(rows + 12 * i).b);
    }
    EXPECT_TRUE(store.AtEnd(h));
    EXPECT_EQ(got, AllB(store, h));
    EXPECT_EQ(got.size(), 600u);
  }
}

}  // namespace
}  // namespace lexi

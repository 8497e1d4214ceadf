// Failures of the table store come back as Status values whose message names the file.
#include <sys/mount.h>

#include <fstream>

#include "indexdb/schema.h"
#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

// False for an ok status whatever its message holds, so one expectation checks both that the call
// failed and that the text is there.
bool Mentions(const Status& status, const std::string& text) {
  return !status.ok() && status.message().find(text) != std::string::npos;
}

// The stream is a temporary, so it is flushed and closed when the statement ends and callers can
// open the file at once. Existing content is replaced; empty `bytes` leave a file of length zero.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(StoreTest, ForeignFileIsNotADatabase) {
  WriteFile(path_, std::string(20000, 'x'));
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    TableStore store;
    int h = 0;
    Status status = store.OpenTable(path_, "Small", SmallLayout(), &h, mode);
    EXPECT_TRUE(Mentions(status, path_)) << status.message();
    EXPECT_TRUE(Mentions(status, "not a database file")) << status.message();
  }
}

TEST_F(StoreTest, TruncatedDatabaseIsDamaged) {
  {
    // The block ends this store before the file is cut, so the rows are in the file and no open
    // store sees it shrink.
    TableStore store;
    int h = Open(store);
    for (int i = 0; i < 3000; ++i) Insert(store, h, {"ROW", 0, i});
  }
  std::filesystem::resize_file(path_, std::filesystem::file_size(path_) / 2);
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    TableStore store;
    int h = 0;
    Status status = store.OpenTable(path_, "Small", SmallLayout(), &h, mode);
    EXPECT_TRUE(Mentions(status, path_ + " : file is damaged")) << status.message();
  }
}

// The same path goes through three states in turn: no file, an empty file, and a database holding
// only the table Other. Each expectation depends on the state set just before it.
TEST_F(StoreTest, MissingPlacesAndTablesAreReported) {
  TableStore store;
  int h = 0;
  std::string nowhere = dir_ + "/no/such/dir/T.ISF";
  Status status = store.OpenTable(nowhere, "Small", SmallLayout(), &h);
  EXPECT_TRUE(Mentions(status, nowhere)) << status.message();
  status = store.OpenTable(path_, "Small", SmallLayout(), &h, OpenMode::kReadOnly);
  EXPECT_TRUE(Mentions(status, path_)) << status.message();
  WriteFile(path_, "");
  status = store.OpenTable(path_, "Small", SmallLayout(), &h, OpenMode::kReadOnly);
  EXPECT_TRUE(Mentions(status, "not a database file")) << status.message();
  std::filesystem::remove(path_);
  {
    TableStore writer;
    Open(writer, "Other");
  }
  status = store.OpenTable(path_, "Small", SmallLayout(), &h, OpenMode::kReadOnly);
  EXPECT_TRUE(Mentions(status, "holds no table Small")) << status.message();
  // Other was created by the fixture's Open with SmallLayout, so asking for it with a different
  // layout must fail although the name matches.
  status = store.OpenTable(path_, "Other", WordRecLayout(), &h);
  EXPECT_TRUE(Mentions(status, "another layout")) << status.message();
}

TEST_F(StoreTest, UnwritableDirectoryIsReported) {
  std::string locked = dir_ + "/locked";
  std::filesystem::create_directory(locked);
  // Replaces the whole mode: the owner may list and enter the directory but not create files in
  // it. TearDown can still remove it, since it stays empty.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  TableStore store;
  int h = 0;
  Status status;
  if (access(locked.c_str(), W_OK) != 0) {  // not when running with rights to write anywhere
    status = store.OpenTable(locked + "/T.ISF", "Small", SmallLayout(), &h);
    EXPECT_TRUE(Mentions(status, locked + "/T.ISF")) << status.message();
  }
  // A path that runs through a regular file cannot be opened by any user, so this half also runs
  // where the permission check above is skipped.
  std::string plain = dir_ + "/plain";
  WriteFile(plain, "not a directory");
  status = store.OpenTable(plain + "/T.ISF", "Small", SmallLayout(), &h);
  EXPECT_TRUE(Mentions(status, plain + "/T.ISF")) << status.message();
}

TEST_F(StoreTest, MisuseComesBackAsStatus) {
  TableStore store;
  int h = Open(store);
  Insert(store, h, {"A", 1, 1});
  char image[12];
  EXPECT_FALSE(store.SeekEqual(h, {std::string("A")}).ok());  // no current index
  EXPECT_FALSE(store.ReadRow(h, image).ok());                  // no current row
  EXPECT_FALSE(store.DeleteRow(h).ok());
  EXPECT_FALSE(store.UpdateRow(h, image).ok());
  EXPECT_FALSE(store.SetIndex(h, "Nothing").ok());
  EXPECT_FALSE(store.CreateIndex(h, "Bad", false, {"Missing"}).ok());
  // Four columns with A named twice; only the refusal is checked, not which of the two causes it.
  EXPECT_FALSE(store.CreateIndex(h, "Four", false, {"Name", "A", "B", "A"}).ok());
  EXPECT_FALSE(store.CreateIndex(h, "None", false, {}).ok());
  ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name", "A"}).ok());
  EXPECT_FALSE(store.CreateIndex(h, "ByName", false, {"A"}).ok());
  ASSERT_TRUE(store.SetIndex(h, "ByName").ok());
  // ByName is keyed on text, then a 16-bit integer. The seeks below each break one rule: an
  // integer for Name, text for A, 70000 where 32767 is the largest A, three values for two
  // columns, and no values at all.
  EXPECT_FALSE(store.SeekEqual(h, {int64_t{1}}).ok());                           // kind
  EXPECT_FALSE(store.SeekEqual(h, {std::string("A"), std::string("B")}).ok());  // kind
  EXPECT_FALSE(store.SeekEqual(h, {std::string("A"), int64_t{70000}}).ok());    // range
  EXPECT_FALSE(store.SeekEqual(h, {std::string("A"), int64_t{1}, int64_t{1}}).ok());
  EXPECT_FALSE(store.SeekEqual(h, {}).ok());
  EXPECT_FALSE(store.MoveFirst(99).ok());
  // AtEnd has no Status to return, so an unknown handle reads as the end, which also stops a loop
  // that runs until AtEnd.
  EXPECT_TRUE(store.AtEnd(99));
}

TEST_F(StoreTest, InjectedFaultsFailTheOperation) {
  TableStore store(Options());
  int h = Open(store);
  // Counting starts here: A and B are writes one and two, C is the third and fails, D goes
  // through. C calls InsertRow directly because the Insert helper asserts success.
  faults_.FailAt(StoreFaults::Kind::kWrite, 3);
  Insert(store, h, {"A", 0, 1});
  Insert(store, h, {"B", 0, 2});
  std::string image = SmallImage({"C", 0, 3});
  Status status = store.InsertRow(h, image.data());
  EXPECT_TRUE(Mentions(status, path_)) << status.message();
  Insert(store, h, {"D", 0, 4});  // only the third one fails
  faults_.FailAt(StoreFaults::Kind::kCommit, 1);
  status = store.CloseTable(h);
  EXPECT_TRUE(Mentions(status, path_)) << status.message();

  // Both sync calls draw on one count: SyncFile is the first and passes, SyncDirectoryOf is the
  // second and fails.
  faults_.FailAt(StoreFaults::Kind::kSync, 2);
  EXPECT_TRUE(store.SyncFile(path_).ok());
  EXPECT_FALSE(store.SyncDirectoryOf(path_).ok());
  faults_.FailAt(StoreFaults::Kind::kRename, 1);
  EXPECT_FALSE(store.RenameAtomic(path_, path_ + ".new").ok());
  EXPECT_TRUE(std::filesystem::exists(path_));
  // Faults belong to the store whose options name them: another store fails nothing.
  faults_.FailAt(StoreFaults::Kind::kRename, 1);
  // The rename by this store must not use up the armed fault, which is still there for the next
  // rename by `store`.
  TableStore plain;
  EXPECT_TRUE(plain.RenameAtomic(path_, path_ + ".new").ok());
  EXPECT_FALSE(store.RenameAtomic(path_ + ".new", path_).ok());
}

// The failed commit above lost its rows; nothing of them is half there.
TEST_F(StoreTest, FailedCommitLeavesThePreviousState) {
  {
    TableStore store;
    int h = Open(store);
    Insert(store, h, {"A", 0, 1});
  }
  TableStore store(Options());
  int h = Open(store);
  Insert(store, h, {"B", 0, 2});
  faults_.FailAt(StoreFaults::Kind::kCommit, 1);
  EXPECT_FALSE(store.CloseAll().ok());
  // A fresh store sees only what reached the file: the row with b = 1 from the first store, not
  // the 2 whose commit failed.
  TableStore reader;
  h = Open(reader, "Small", OpenMode::kReadOnly);
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{1}));
}

TEST_F(StoreTest, FullDiskIsReported) {
  std::string small = dir_ + "/small";
  std::filesystem::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  // Unmounts on every way out, a failed ASSERT included, and before TearDown deletes the
  // directory. The table store lives in an inner block so that it is gone by then; a file system
  // with open files cannot be unmounted.
  struct Unmount {
    std::string dir;
    ~Unmount() { umount(dir.c_str()); }
  } unmount{small};
  std::string path = small + "/BIG.ISF";
  Status status;
  {
    TableStore store;
    int h = 0;
    status = store.OpenTable(path, kFileInfo, FileInfoLayout(), &h);
    ASSERT_TRUE(status.ok()) << status.message();
    FileInfoRow row;
    row.FileDesc.Set(std::string(200, 'D'));
    // Up to 20000 rows of 200 characters offer about 4,000,000 bytes to a file system of
    // 1,048,576. The loop stops at the first failure and keeps its status.
    for (int i = 0; i < 20000 && status.ok(); ++i) {
      row.DocNum = i;
      status = InsertRow(store, h, row);
    }
    // The disk may turn out full only when the rows are committed, so closing counts too, but it
    // must not overwrite an earlier insert failure.
    if (status.ok()) status = store.CloseAll();
  }
  EXPECT_TRUE(Mentions(status, path)) << status.message();
  EXPECT_TRUE(Mentions(status, "disk full")) << status.message();
}

}  // namespace
}  // namespace lexi

// Main paths of the table store: orders, seeks, row writes, deletes in runs, reopening.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

using Values = std::vector<KeyValue>;

// Until SetIndex is called the handle walks rows in the order they were inserted, whatever their
// keys.
TEST_F(StoreTest, InsertionOrderBeforeSetIndexBothWays) {
  TableStore store;
  int h = Open(store);
  for (int32_t b : {5, 3, 9, 1}) Insert(store, h, {"X", 0, b});
  int32_t count = 0;
  ASSERT_TRUE(store.RowCount(h, &count).ok());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{5, 3, 9, 1}));
  EXPECT_TRUE(store.AtEnd(h));
  ASSERT_TRUE(store.MoveLast(h).ok());
  std::vector<int32_t> back;
  // AtBeginning becomes true once MovePrevious steps off the first row, so the first row is still
  // collected before the loop ends.
  while (!store.AtBeginning(h)) {
    back.push_back(Read(store, h).b);
    ASSERT_TRUE(store.MovePrevious(h).ok());
  }
  EXPECT_EQ(back, (std::vector<int32_t>{1, 9, 3, 5}));
  // The place before the first row is separate from the one past the last: neither has a current
  // row, but AtEnd is true just for the second.
  EXPECT_FALSE(store.AtEnd(h));
  ASSERT_TRUE(store.MoveNext(h).ok());  // from before the start to the first row
  EXPECT_EQ(Read(store, h).b, 5);
  ASSERT_TRUE(store.MoveNext(h).ok());
  // The current row is the second one, with b 3. The image replaces its whole contents, and the
  // later scan shows 33 where 3 stood.
  std::string image = SmallImage({"Y", 7, 33});
  ASSERT_TRUE(store.UpdateRow(h, image.data()).ok());  // keeps its place in insertion order
  EXPECT_EQ(Read(store, h).b, 33);
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{5, 33, 9, 1}));
}

// With no rows the two end positions coincide, so AtEnd and AtBeginning are both true after
// MoveFirst.
TEST_F(StoreTest, EmptyTableIsAtEndEverywhere) {
  TableStore store;
  int h = Open(store);
  ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());
  ASSERT_TRUE(store.SetIndex(h, "ByName").ok());
  ASSERT_TRUE(store.MoveFirst(h).ok());
  EXPECT_TRUE(store.AtEnd(h));
  EXPECT_TRUE(store.AtBeginning(h));
  // A seek that finds nothing still returns an ok status; the miss shows in AtEnd alone.
  ASSERT_TRUE(store.SeekGreaterOrEqual(h, {std::string("")}).ok());
  EXPECT_TRUE(store.AtEnd(h));
  // A row image takes 12 bytes: 6 for the blank-padded Name, 2 for the 16-bit A and 4 for the
  // 32-bit B.
  char image[12];
  EXPECT_FALSE(store.ReadRow(h, image).ok());
  // Starting at -1 means a RowCount that leaves the variable untouched cannot pass for a count of
  // 0.
  int32_t count = -1;
  ASSERT_TRUE(store.RowCount(h, &count).ok());
  EXPECT_EQ(count, 0);
}

TEST_F(StoreTest, TextOrderPadsKeysAndPutsCode255Last) {
  TableStore store;
  int h = Open(store);
  // Row b numbers the expected ByName position; equal names keep insertion order.
  Insert(store, h, {"\xFF", 0, 7});
  Insert(store, h, {"AB", 0, 3});
  Insert(store, h, {"A", 0, 1});
  Insert(store, h, {"Z", 0, 5});
  Insert(store, h, {"A", 0, 2});
  // X is not a hexadecimal digit, so it ends the escape and the name is the byte 0x80 followed by
  // X. Compared as signed characters, this name and 0xFF would sort before the letters.
  Insert(store, h, {"\x80X", 0, 6});
  Insert(store, h, {"AB", 0, 4});
  // The row expected first goes in last, so a scan in insertion order could not give the expected
  // result.
  Insert(store, h, {"", 0, 0});
  ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());
  ASSERT_TRUE(store.SetIndex(h, "ByName").ok());
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(store.SeekEqual(h, {std::string("A")}).ok());  // finds "A     ", not "AB"
  // The list starts at 1, so a seek on a repeated key lands on the first of its rows, the earliest
  // inserted.
  EXPECT_EQ(RestB(store, h), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(store.SeekEqual(h, {std::string("A     ")}).ok());
  EXPECT_EQ(Read(store, h).b, 1);
  // "ABC" falls between "AB" and "Z" and equals neither, which checks that a stored name that is a
  // prefix of the sought one is no match.
  ASSERT_TRUE(store.SeekEqual(h, {std::string("ABC")}).ok());
  EXPECT_TRUE(store.AtEnd(h));
  // "AC" sorts after both "AB" rows, so the first row not below it is "Z" with b 5.
  ASSERT_TRUE(store.SeekGreaterOrEqual(h, {std::string("AC")}).ok());
  EXPECT_EQ(Read(store, h).b, 5);
  ASSERT_TRUE(store.SeekEqual(h, {std::string("\xFF")}).ok());
  EXPECT_EQ(Read(store, h).b, 7);
  // Nothing sorts after 0xFF here, so one step from it must reach the end.
  ASSERT_TRUE(store.MoveNext(h).ok());
  EXPECT_TRUE(store.AtEnd(h));
}

TEST_F(StoreTest, IntegersOrderAsSignedNumbers) {
  TableStore store;
  int h = Open(store);
  // Both indexes are created on the empty table, so their order comes from the inserts that follow
  // and not from a sort of existing rows.
  ASSERT_TRUE(store.CreateIndex(h, "ByA", false, {"A"}).ok());
  ASSERT_TRUE(store.CreateIndex(h, "ByB", false, {"B"}).ok());
  // The values catch comparisons of raw bytes: -1 is 0xFFFF and would sort above 32767 if
  // unsigned, and 256 is stored low byte first as 00 01, which would sort before 1 as 01 00.
  const int16_t as[] = {0, -1, 32767, -32768, 1, 256, -256};
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int,
  // so negating that literal would not be an int expression.
  const int32_t bs[] = {0, -1, 2147483647, -2147483647 - 1, 1, 65536, -65536};
  for (int i = 0; i < 7; ++i) Insert(store, h, {"", as[i], bs[i]});
  ASSERT_TRUE(store.SetIndex(h, "ByA").ok());
  std::vector<int16_t> got_a;
  ASSERT_TRUE(store.MoveFirst(h).ok());
  while (!store.AtEnd(h)) {
    got_a.push_back(Read(store, h).a);
    ASSERT_TRUE(store.MoveNext(h).ok());
  }
  EXPECT_EQ(got_a, (std::vector<int16_t>{-32768, -256, -1, 0, 1, 256, 32767}));
  ASSERT_TRUE(store.SetIndex(h, "ByB").ok());
  EXPECT_EQ(AllB(store, h),
            (std::vector<int32_t>{-2147483647 - 1, -65536, -1, 0, 1, 65536, 2147483647}));
  // No row holds -2, so the seek passes -65536 and stops at -1. Integer keys are passed as 64-bit
  // values even for narrower columns.
  ASSERT_TRUE(store.SeekGreaterOrEqual(h, {int64_t{-2}}).ok());
  EXPECT_EQ(Read(store, h).b, -1);
}

TEST_F(StoreTest, SeeksOnOneTwoAndThreeColumns) {
  TableStore store;
  int h = Open(store);
  // The index order of the rows below is CAT 1 10, CAT 1 11, CAT 2 20, DOG -1 30, DOG 1 31, which
  // is not the order of their insertion.
  ASSERT_TRUE(store.CreateIndex(h, "ByAll", false, {"Name", "A", "B"}).ok());
  Insert(store, h, {"CAT", 2, 20});
  Insert(store, h, {"CAT", 1, 11});
  Insert(store, h, {"CAT", 1, 10});
  Insert(store, h, {"DOG", -1, 30});
  Insert(store, h, {"DOG", 1, 31});
  ASSERT_TRUE(store.SetIndex(h, "ByAll").ok());
  struct Case {
    // May hold fewer values than the index has columns; the seek then compares just the leading
    // columns.
    Values values;
    bool equal;
    int32_t expect_b;  // -99: AtEnd
  };
  // A partial key finds the first row under it: CAT alone gives 10. With CAT, 1, 12 there is no
  // equal row, and the next one in order is CAT 2 20. DOG, 0 skips DOG -1 and gives 31, while COW
  // lies between CAT and DOG and gives 30.
  const Case cases[] = {
      {{std::string("CAT")}, true, 10},
      {{std::string("CAT"), int64_t{2}}, true, 20},
      {{std::string("CAT"), int64_t{1}, int64_t{11}}, true, 11},
      {{std::string("CAT"), int64_t{1}, int64_t{12}}, true, -99},
      {{std::string("CAT"), int64_t{1}, int64_t{12}}, false, 20},
      {{std::string("DOG"), int64_t{0}}, false, 31},
      {{std::string("DOG"), int64_t{0}}, true, -99},
      {{std::string("COW")}, true, -99},
      {{std::string("COW")}, false, 30},
      {{std::string("EEL")}, false, -99},
      {{std::string("B")}, false, 10},
  };
  // The cases share one handle, so they also show that a seek does not depend on where the
  // previous one ended, even when that was past the end.
  for (const Case& c : cases) {
    Status s = c.equal ? store.SeekEqual(h, c.values) : store.SeekGreaterOrEqual(h, c.values);
    ASSERT_TRUE(s.ok()) << s.message();
    if (c.expect_b == -99) {
      EXPECT_TRUE(store.AtEnd(h)) << c.values.size() << " values, equal " << c.equal;
    } else {
      // This stops the test before Read, which needs a current row.
      ASSERT_FALSE(store.AtEnd(h));
      EXPECT_EQ(Read(store, h).b, c.expect_b);
    }
  }
}

TEST_F(StoreTest, IndexesFollowInsertsUpdatesAndDeletes) {
  TableStore store;
  int h = Open(store);
  Insert(store, h, {"M", 0, 1});
  Insert(store, h, {"C", 0, 2});
  // The rows M and C exist already and enter the index when it is built; A and Q enter it through
  // the later inserts. The scan below must show both kinds in one order.
  ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());
  Insert(store, h, {"A", 0, 3});
  Insert(store, h, {"Q", 0, 4});
  ASSERT_TRUE(store.SetIndex(h, "ByName").ok());
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{3, 2, 1, 4}));
  // Rename "C" to "Z": the row stays current at its new place.
  ASSERT_TRUE(store.SeekEqual(h, {std::string("C")}).ok());
  std::string image = SmallImage({"Z", 0, 2});
  ASSERT_TRUE(store.UpdateRow(h, image.data()).ok());
  EXPECT_EQ(Read(store, h).name, "Z");
  // The step back starts from the new key: the row before Z is Q. From the old place of C it would
  // have been A.
  ASSERT_TRUE(store.MovePrevious(h).ok());
  EXPECT_EQ(Read(store, h).name, "Q");
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{3, 1, 4, 2}));
  ASSERT_TRUE(store.SeekEqual(h, {std::string("M")}).ok());
  ASSERT_TRUE(store.DeleteRow(h).ok());
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{3, 4, 2}));
  // The renamed row, b 2, still comes before 3 and 4, because a change of key does not alter
  // insertion order. The deleted row, b 1, is gone from this order as well as from the index.
  ASSERT_TRUE(store.SetIndex(h, "").ok());  // back to insertion order
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(StoreTest, DeleteRunsWithReadDeleteMoveNext) {
  TableStore store;
  int h = Open(store);
  ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());
  // The loop counter becomes b, so the B rows are 0, 2, 4 and 6, the A rows 1 and 5, and the C row
  // 3.
  const char* names[] = {"B", "A", "B", "C", "B", "A", "B"};
  for (int i = 0; i < 7; ++i) Insert(store, h, {names[i], 0, i});
  ASSERT_TRUE(store.SetIndex(h, "ByName").ok());
  ASSERT_TRUE(store.SeekEqual(h, {std::string("B")}).ok());
  std::vector<int32_t> removed;
  // AtEnd is tested first because Read needs a current row. The name test ends the loop at C, the
  // first row after the run.
  while (!store.AtEnd(h) && Read(store, h).name == "B") {
    removed.push_back(Read(store, h).b);
    // DeleteRow leaves the handle where the row was, and MoveNext then goes to the row that
    // followed it. If the delete itself advanced, this loop would skip every second B.
    ASSERT_TRUE(store.DeleteRow(h).ok());
    ASSERT_TRUE(store.MoveNext(h).ok());
  }
  EXPECT_EQ(removed, (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_EQ(Read(store, h).name, "C");
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{1, 5, 3}));
  // Deleting the last row leaves MoveNext at the end and MovePrevious on its predecessor.
  ASSERT_TRUE(store.MoveLast(h).ok());
  // The last row by name is C with b 3, so stepping back from its empty place gives the later of
  // the two A rows, b 5.
  ASSERT_TRUE(store.DeleteRow(h).ok());
  ASSERT_TRUE(store.MovePrevious(h).ok());
  EXPECT_EQ(Read(store, h).b, 5);
  ASSERT_TRUE(store.MoveLast(h).ok());
  // Row 5 has become the last one, so its deletion tests the forward step with nothing behind it.
  // Row 1 remains.
  ASSERT_TRUE(store.DeleteRow(h).ok());
  ASSERT_TRUE(store.MoveNext(h).ok());
  EXPECT_TRUE(store.AtEnd(h));
  // In insertion order too.
  ASSERT_TRUE(store.SetIndex(h, "").ok());
  // One row is left, b 1. Deleting it empties the table, and MoveNext from its place must still
  // succeed.
  ASSERT_TRUE(store.MoveFirst(h).ok());
  ASSERT_TRUE(store.DeleteRow(h).ok());
  ASSERT_TRUE(store.MoveNext(h).ok());
  EXPECT_TRUE(store.AtEnd(h));
  int32_t count = -1;
  ASSERT_TRUE(store.RowCount(h, &count).ok());
  EXPECT_EQ(count, 0);
}

TEST_F(StoreTest, ReopenKeepsRowsIndexesAndNumbering) {
  {
    TableStore store;
    int h = Open(store);
    ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());
    Insert(store, h, {"B", 0, 1});
    Insert(store, h, {"A", 0, 2});
    // The table is closed explicitly here, and the store itself goes away at the end of the block,
    // before the next one opens the same file.
    ASSERT_TRUE(store.CloseTable(h).ok());
  }
  {
    TableStore store;
    int h = Open(store);
    ASSERT_TRUE(store.CreateIndex(h, "ByName", false, {"Name"}).ok());  // already there
    // This row ties with the earlier A, b 2, and must sort after it. That holds only if insertion
    // numbering continues from the stored rows after reopening.
    Insert(store, h, {"A", 0, 3});
    ASSERT_TRUE(store.SetIndex(h, "ByName").ok());
    EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{2, 3, 1}));
    ASSERT_TRUE(store.CloseAll().ok());
  }
  TableStore reader;
  int h = Open(reader, "Small", OpenMode::kReadOnly);
  // The read-only store creates no index: it selects the one kept in the file.
  ASSERT_TRUE(reader.SetIndex(h, "ByName").ok());
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{2, 3, 1}));
  ASSERT_TRUE(reader.SetIndex(h, "").ok());
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{1, 2, 3}));
  std::string image = SmallImage({"Q", 0, 0});
  // A table opened read-only must refuse the insert with a failed status.
  EXPECT_FALSE(reader.InsertRow(h, image.data()).ok());
}

TEST_F(StoreTest, SeveralTablesOfOneFileAtOnce) {
  TableStore store;
  int first = Open(store, "First");
  int second = Open(store, "Second");
  int again = 0;  // the same file by another name
  // The spelling differs but resolves to the same file. The directory "sub" has to exist before
  // the opening, since the system walks through it to follow the "..".
  std::string other_name = dir_ + "/./sub/../T.ISF";
  std::filesystem::create_directory(dir_ + "/sub");
  ASSERT_TRUE(store.OpenTable(other_name, "First", SmallLayout(), &again).ok());
  Insert(store, first, {"F", 0, 1});
  Insert(store, second, {"S", 0, 2});
  // The row goes in through one handle and must be seen through the other, which was opened under
  // a different name.
  Insert(store, again, {"G", 0, 3});
  EXPECT_EQ(AllB(store, first), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(AllB(store, second), (std::vector<int32_t>{2}));
  // Closing one handle must not close the table for another handle that still uses it.
  ASSERT_TRUE(store.CloseTable(first).ok());
  EXPECT_EQ(AllB(store, again), (std::vector<int32_t>{1, 3}));
  ASSERT_TRUE(store.CloseAll().ok());
  TableStore reader;
  int h = Open(reader, "Second", OpenMode::kReadOnly);
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{2}));
}

// Numbers that are not open (never given, closed, 0 and below): every call fails with the
// number and does nothing, and there is no row to be at. The handle used last is remembered
// for speed; closing it must still make its number fail at once.
TEST_F(StoreTest, HandlesThatAreNotOpenFailEveryCall) {
  TableStore store;
  int first = Open(store, "First");
  int second = Open(store, "Second");
  ASSERT_TRUE(store.CreateIndex(first, "ByB", false, {"B"}).ok());
  Insert(store, first, {"F", 0, 1});
  // Uses the handle directly before closing it, so that a remembered handle would be the one that
  // is closed.
  ASSERT_TRUE(store.MoveFirst(first).ok());
  ASSERT_TRUE(store.CloseTable(first).ok());
  // The other table takes a row after the closing, which shows that its handle was not disturbed.
  Insert(store, second, {"S", 0, 2});
  const std::string image = SmallImage({"X", 0, 3});
  char out[12];
  int32_t count = -1;
  // The first number was valid and has been closed; the other three were never given out.
  for (int h : {first, 0, -1, 99}) {
    SCOPED_TRACE(h);
    const std::string named = "Table store: no open table " + std::to_string(h);
    // The braced list makes the fourteen calls in order before the loop body looks at the first
    // status, so each call runs even if an earlier one misbehaves.
    for (const Status& status :
         {store.MoveFirst(h), store.MoveLast(h), store.MoveNext(h), store.MovePrevious(h),
          store.SeekEqual(h, {int64_t{1}}), store.SeekGreaterOrEqual(h, {int64_t{1}}),
          store.ReadRow(h, out), store.InsertRow(h, image.data()), store.UpdateRow(h, image.data()),
          store.DeleteRow(h), store.RowCount(h, &count), store.SetIndex(h, "ByB"),
          store.CreateIndex(h, "ByA", false, {"A"}), store.CloseTable(h)}) {
      EXPECT_EQ(status.message(), named);
    }
    EXPECT_TRUE(store.AtEnd(h));
    EXPECT_TRUE(store.AtBeginning(h));
  }
  // A failed RowCount leaves its output variable alone.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(AllB(store, second), (std::vector<int32_t>{2}));
  ASSERT_TRUE(store.CloseAll().ok());
  // CloseAll ends the handles that were still open, so their numbers fail from then on.
  EXPECT_FALSE(store.MoveFirst(second).ok());
  TableStore reader;
  int h = Open(reader, "First", OpenMode::kReadOnly);
  // The failed inserts carried b 3; finding just b 1 shows that none of them reached the closed
  // table.
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{1}));
}

// A handle just opened or given a new index is past the end, with no current row to read,
// update or delete; MoveNext stays there, MovePrevious reaches the last row.
TEST_F(StoreTest, FreshHandleIsPastTheEnd) {
  TableStore store;
  int h = Open(store);
  // The larger b goes in first so that the last row differs between the two orders tested.
  for (int32_t b : {2, 1}) Insert(store, h, {"R", 0, b});
  ASSERT_TRUE(store.CreateIndex(h, "ByB", false, {"B"}).ok());
  // The second round starts with the handle on a row, so it also shows that SetIndex drops a
  // position already held.
  for (const char* index : {"", "ByB"}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(store.SetIndex(h, index).ok());
    EXPECT_TRUE(store.AtEnd(h));
    // The table has rows, so the two end positions are distinct here, unlike in an empty table.
    EXPECT_FALSE(store.AtBeginning(h));
    char image[12];
    std::string row = SmallImage({"N", 0, 5});
    for (const Status& status :
         {store.ReadRow(h, image), store.UpdateRow(h, row.data()), store.DeleteRow(h)}) {
      // This error names the table, whereas an unopened number is reported by the number itself.
      EXPECT_NE(status.message().find("no current row in table Small"), std::string::npos)
          << status.message();
    }
    ASSERT_TRUE(store.MoveNext(h).ok());
    EXPECT_TRUE(store.AtEnd(h));
    ASSERT_TRUE(store.MovePrevious(h).ok());
    // The last row inserted has b 1, and the last one in ByB order has b 2.
    EXPECT_EQ(Read(store, h).b, std::string(index).empty() ? 1 : 2);
  }
  // Neither the refused update, which carried b 5, nor the refused delete has changed a row.
  EXPECT_EQ(AllB(store, h), (std::vector<int32_t>{1, 2}));
}

// Enough writes to pass several intermediate commits while another handle holds a position.
TEST_F(StoreTest, PositionsSurviveCommitsDuringLongWrites) {
  TableStore store;
  int reader = Open(store);
  int writer = Open(store);
  ASSERT_TRUE(store.CreateIndex(writer, "ByB", false, {"B"}).ok());
  // These two keys lie above the random ones, which end at 899999, so no later insert can come
  // between them and the reader's next row is known.
  Insert(store, writer, {"K", 0, 1000000});
  Insert(store, writer, {"K", 0, 1000002});
  ASSERT_TRUE(store.SetIndex(reader, "ByB").ok());
  ASSERT_TRUE(store.SeekEqual(reader, {int64_t{1000000}}).ok());
  // The fixed seed gives the same sequence of keys on each run.
  std::mt19937 random(7);
  for (int i = 0; i < 50000; ++i) {
    Insert(store, writer, {"R", 0, static_cast<int32_t>(random() % 900000)});
  }
  // The reader has not moved during the inserts, so it must still give the same row although
  // commits took place in between.
  EXPECT_EQ(Read(store, reader).b, 1000000);
  ASSERT_TRUE(store.MoveNext(reader).ok());
  EXPECT_EQ(Read(store, reader).b, 1000002);
  int32_t count = 0;
  ASSERT_TRUE(store.RowCount(reader, &count).ok());
  EXPECT_EQ(count, 50002);
  // Without these commits the checks above would pass without testing anything beyond plain
  // inserts.
  EXPECT_GE(store.stats().threshold_commits, 2u);  // what the test is about
}

// With the limits shrunk, the first map (1 MB) is outgrown many times over.
TEST_F(StoreTest, MapGrowsAsTheFileGrows) {
  StoreOptions options = Options();
  options.map_headroom = 64 * 1024;
  // Low commit limits bring many commits during the inserts, so growth is tested together with
  // them.
  options.commit_scattered_writes = 100;
  options.commit_append_bytes = 32 * 1024;
  {
    TableStore store(options);
    int indexed = Open(store, "Indexed");
    int plain = Open(store, "Plain");
    ASSERT_TRUE(store.CreateIndex(indexed, "ByB", false, {"B"}).ok());
    for (int32_t i = 0; i < 80000; ++i) {
      // 7919 shares no factor with 80000, so b takes each value from 0 to 79999 once, in scattered
      // order: i = 11 gives 87109 % 80000 = 7109. The largest product, about 634 million, fits 32
      // bits.
      Insert(store, indexed, {"I", 0, (i * 7919) % 80000});
      Insert(store, plain, {"P", 0, i});
    }
    // This index is built over 80000 existing rows, so the file also grows during a build. The
    // names are equal and B alone decides the order.
    ASSERT_TRUE(store.CreateIndex(plain, "ByName", false, {"Name", "B"}).ok());
    ASSERT_TRUE(store.CloseAll().ok());
    EXPECT_GE(store.stats().map_growths, 3u);
  }
  // 3u << 20 is 3145728 bytes, three times the first map, so the file cannot have fitted into it.
  EXPECT_GT(std::filesystem::file_size(path_), 3u << 20);
  TableStore reader;
  int h = Open(reader, "Indexed", OpenMode::kReadOnly);
  ASSERT_TRUE(reader.SetIndex(h, "ByB").ok());
  std::vector<int32_t> got = AllB(reader, h);
  // The size is asserted first because the loop below indexes up to 79999.
  ASSERT_EQ(got.size(), 80000u);
  // Since b was a permutation, position i in sorted order must hold exactly i.
  for (int32_t i = 0; i < 80000; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
  int p = Open(reader, "Plain", OpenMode::kReadOnly);
  ASSERT_TRUE(reader.SetIndex(p, "ByName").ok());
  EXPECT_EQ(AllB(reader, p).size(), 80000u);
}

// In memory (one sort of many buckets) and in 19 runs merged from files.
TEST_F(StoreTest, IndexBuildSortsInMemoryAndInRuns) {
  for (std::size_t budget : {StoreOptions().sort_budget, std::size_t{64 * 1024}}) {
    SCOPED_TRACE(budget);
    // Removes the file of the previous round, whose store has been destroyed by now; otherwise the
    // rows and the index would still be there.
    std::filesystem::remove(path_);
    std::vector<SmallRow> rows;
    std::mt19937 random(42);
    for (int i = 0; i < 30000; ++i) {
      // Names have 1 to 6 letters, which keeps them within the 6 bytes of the column.
      std::string name(1 + random() % 6, 'A');
      for (char& c : name) c = static_cast<char>('A' + random() % 26);
      // The remainder 0 to 6 less 3 gives -3 to 3; the cast brings the wrapped unsigned result
      // back to a negative number. The loop counter as b records the insertion order.
      rows.push_back({name, static_cast<int16_t>(random() % 7 - 3), i});
    }
    StoreOptions options = Options();
    options.sort_budget = budget;  // 64 KB: about 1600 entries a run
    TableStore store(options);
    int h = Open(store);
    for (const SmallRow& row : rows) Insert(store, h, row);
    Status built = store.CreateIndex(h, "ByNameA", false, {"Name", "A"});
    ASSERT_TRUE(built.ok()) << built.message();
    if (budget < 1000000) {
      // 30000 rows at about 1600 a run make 18.75, so 19 runs; one fewer is allowed because the
      // run size is approximate.
      EXPECT_GE(store.stats().runs_spilled, 18u);
    } else {
      EXPECT_EQ(store.stats().runs_spilled, 0u);
    }
    // The expected order is computed apart from the store: names padded with blanks to 6, then
    // signed A. The sort must be stable because rows equal in both columns are expected in
    // insertion order.
    std::stable_sort(rows.begin(), rows.end(), [](const SmallRow& x, const SmallRow& y) {
      std::string px = x.name + std::string(6 - x.name.size(), ' ');
      std::string py = y.name + std::string(6 - y.name.size(), ' ');
      return px != py ? px < py : x.a < y.a;
    });
    std::vector<int32_t> expected;
    for (const SmallRow& row : rows) expected.push_back(row.b);
    ASSERT_TRUE(store.SetIndex(h, "ByNameA").ok());
    EXPECT_EQ(AllB(store, h), expected);
  }
}

// Keys that all begin with the same bytes (small positive numbers, as document numbers are) and
// arrive out of order, with ties broken by insertion order.
TEST_F(StoreTest, IndexBuildOrdersKeysWithASharedPrefix) {
  for (std::size_t budget : {StoreOptions().sort_budget, std::size_t{64 * 1024}}) {
    SCOPED_TRACE(budget);
    std::filesystem::remove(path_);
    std::mt19937 random(7);
    std::vector<std::pair<int32_t, int16_t>> keys;  // B, then A as the insertion number's tag
    StoreOptions options = Options();
    options.sort_budget = budget;
    TableStore store(options);
    int h = Open(store);
    for (int i = 0; i < 30000; ++i) {
      int32_t b = static_cast<int32_t>(random() % 70000);
      // The counter stays below 30000, so it fits 16 bits unchanged and A identifies the row's
      // place in the insertion order.
      keys.push_back({b, static_cast<int16_t>(i % 30000)});
      Insert(store, h, {"K", static_cast<int16_t>(i), b});
    }
    Status built = store.CreateIndex(h, "ByB", false, {"B"});
    ASSERT_TRUE(built.ok()) << built.message();
    // Compares two truths: the small budget must spill and the default one must not.
    EXPECT_EQ(store.stats().runs_spilled > 0, budget < 1000000);
    // Compares B alone; stability leaves equal values of B with A ascending, which is the tie
    // order the index must show.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    ASSERT_TRUE(store.SetIndex(h, "ByB").ok());
    ASSERT_TRUE(store.MoveFirst(h).ok());
    char image[12];
    for (const auto& [b, a] : keys) {
      ASSERT_FALSE(store.AtEnd(h));
      ASSERT_TRUE(store.ReadRow(h, image).ok());
      SmallRow row = SmallFromImage(image);
      ASSERT_EQ(row.b, b);
      ASSERT_EQ(row.a, a);
      ASSERT_TRUE(store.MoveNext(h).ok());
    }
    // The loop has read as many rows as were inserted, so anything left here would be an extra
    // index entry.
    EXPECT_TRUE(store.AtEnd(h));
  }
}

// Sort runs go to the scratch directory of the options, whatever $TMPDIR says (it names nowhere
// here); a build that must spill without a usable one fails and names it.
TEST_F(StoreTest, IndexBuildSpillsIntoTheScratchDirectoryItIsGiven) {
  const char* tmpdir = std::getenv("TMPDIR");
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", (dir_ + "/nowhere").c_str(), 1);
  const std::string scratch = dir_ + "/scratch";
  std::filesystem::create_directory(scratch);
  // Without IN_NONBLOCK the read at the end would hang if no file had been created.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch has to be in place before the first build, since it reports only later creations.
  ASSERT_GE(inotify_add_watch(watch, scratch.c_str(), IN_CREATE), 0);
  struct Case {
    std::string scratch;
    std::string message;  // empty: the build succeeds
  };
  for (const Case& c :
       {Case{scratch, ""},
        Case{dir_ + "/missing", "Cannot create a sort file in " + dir_ + "/missing"},
        Case{"", "No directory for sort files"}}) {
    SCOPED_TRACE(c.scratch);
    std::filesystem::remove(path_);
    StoreOptions options = Options();
    options.scratch_dir = c.scratch;
    // The budget is small enough that 3000 entries need several runs, so each of the three builds
    // has to look for a place to spill.
    options.sort_budget = 16 * 1024;
    TableStore store(options);
    int h = Open(store);
    for (int32_t i = 0; i < 3000; ++i) Insert(store, h, {"R", 0, (i * 7919) % 3000});
    Status built = store.CreateIndex(h, "ByB", false, {"B"});
    if (c.message.empty()) {
      ASSERT_TRUE(built.ok()) << built.message();
      EXPECT_GE(store.stats().runs_spilled, 2u);
      ASSERT_TRUE(store.SetIndex(h, "ByB").ok());
      EXPECT_EQ(AllB(store, h).size(), 3000u);
    } else {
      EXPECT_NE(built.message().find(c.message), std::string::npos) << built.message();
      // The count stays at 0 because creating the first sort file already failed.
      EXPECT_EQ(store.stats().runs_spilled, 0u);
      // The half-built index is never committed: the file counts as broken.
      EXPECT_FALSE(store.InsertRow(h, SmallImage({"X", 0, 1}).data()).ok());
      // Closing must report the loss and not end as if the rows had been stored.
      EXPECT_NE(store.CloseAll().message().find("changes lost"), std::string::npos);
    }
  }
  // The one build that spilled made its files in `scratch`, and they are gone again.
  char events[4096];
  // A positive length means at least one creation was seen. Checking for an empty directory alone
  // would also pass if the runs had gone elsewhere.
  EXPECT_GT(read(watch, events, sizeof events), 0);
  close(watch);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  // An unset variable is not the same as an empty one, so the two cases are restored differently.
  if (tmpdir != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// With the resident limit at zero the map's pages leave the process at every check and commit,
// in the middle of scans, seeks and updates that hold pointers into the map.
// Kilobytes of `path`'s mappings resident in this process (from /proc/self/smaps).
std::size_t MappedKilobytes(const std::string& path) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in_file = false;
  std::size_t kb = 0;
  while (std::getline(smaps, line)) {
    // A mapping starts with a header line such as "7f00-7f10 r--s ...". A hexadecimal first
    // character is not enough to know it, because "AnonHugePages:" begins with one too; the hyphen
    // before the first blank tells them apart.
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      // The path ends the header line. The flag stays set for the field lines that follow, until
      // the next header, and a file mapped in several pieces is counted in each.
      in_file = line.size() >= path.size() &&
                line.compare(line.size() - path.size(), path.size(), path) == 0;
    } else if (in_file && line.rfind("Rss:", 0) == 0) {
      // For "Rss:   120 kB" the conversion skips the blanks, stops after the digits and adds 120.
      kb += std::stoul(line.substr(4));
    }
  }
  return kb;
}

// The resident size is the whole process's: past the limit, the pages of every database mapped
// leave, not only those of the file that looked, when a file is opened for writing and while
// rows are appended (which read nothing and may not commit for a long time).
TEST_F(StoreTest, OtherFilesMapPagesLeaveAtOpeningsAndAppends) {
  constexpr int32_t kRows = 400000;
  {
    TableStore writer(Options());
    int h = Open(writer);
    for (int32_t i = 0; i < kRows; ++i) Insert(writer, h, {"R", 0, i});
    ASSERT_TRUE(writer.CloseAll().ok());
  }
  TableStore reader(Options());  // the default limit: its reads keep the pages
  int r = Open(reader, "Small", OpenMode::kReadOnly);
  // A failed assertion inside leaves just the lambda, though the test still counts as failed. The
  // row count shows that the whole table was walked.
  auto read_all = [&] {
    ASSERT_TRUE(reader.MoveFirst(r).ok());
    int32_t seen = 0;
    for (; !reader.AtEnd(r); ++seen) ASSERT_TRUE(reader.MoveNext(r).ok());
    ASSERT_EQ(seen, kRows);
  };
  read_all();
  // The pages must be resident first, or the low figure expected later would prove nothing.
  ASSERT_GT(MappedKilobytes(path_), 1000u);

  StoreOptions low = Options();
  low.resident_limit = 0;
  // One gigabyte is far above the 4.8 MB that 400000 rows of 12 bytes take.
  low.commit_append_bytes = std::size_t{1} << 30;  // no commit while appending
  TableStore other(low);
  int w = 0;
  ASSERT_TRUE(other.OpenTable(dir_ + "/U.ISF", "Small", SmallLayout(), &w).ok());
  EXPECT_LT(MappedKilobytes(path_), 100u);  // left at the opening

  // Reading again brings the released pages back from the file, and the full count shows that the
  // other store's release did not harm this reader.
  read_all();
  ASSERT_GT(MappedKilobytes(path_), 1000u);
  // Taken after the opening, so that the comparison below counts releases made during the appends
  // alone.
  const uint64_t releases = other.stats().page_releases;
  for (int32_t i = 0; i < kRows; ++i) Insert(other, w, {"S", 0, i});
  EXPECT_GT(other.stats().page_releases, releases);
  // Rules out a commit as the cause of the releases.
  EXPECT_EQ(other.stats().threshold_commits, 0u);
  EXPECT_LT(MappedKilobytes(path_), 100u);  // left during the appends
  ASSERT_TRUE(other.CloseAll().ok());
}

TEST_F(StoreTest, ReleasedMapPagesLoseNothing) {
  StoreOptions options = Options();
  options.resident_limit = 0;
  options.commit_scattered_writes = 500;
  constexpr int32_t kRows = 30000;
  {
    TableStore store(options);
    int h = Open(store);
    // 7919 shares no factor with 30000, so b covers 0 to 29999 once each and the ByB scan below
    // can expect exactly i.
    for (int32_t i = 0; i < kRows; ++i) Insert(store, h, {"R", 0, (i * 7919) % kRows});
    ASSERT_TRUE(store.CreateIndex(h, "ByB", false, {"B"}).ok());
    ASSERT_TRUE(store.SetIndex(h, "ByB").ok());
    ASSERT_TRUE(store.MoveFirst(h).ok());
    char image[12];
    for (int32_t i = 0; i < kRows; ++i) {
      ASSERT_FALSE(store.AtEnd(h));
      ASSERT_TRUE(store.ReadRow(h, image).ok());
      SmallRow row = SmallFromImage(image);
      ASSERT_EQ(row.b, i);
      // Updates 10000 of the 30000 rows. B is unchanged, so the row keeps its place in ByB and the
      // scan can go on from it.
      if (i % 3 == 0) {  // scattered writes: commits during the scan
        row.a = 1;
        ASSERT_TRUE(store.UpdateRow(h, SmallImage(row).data()).ok());
      }
      ASSERT_TRUE(store.MoveNext(h).ok());
    }
    EXPECT_TRUE(store.AtEnd(h));
    ASSERT_TRUE(store.CloseAll().ok());
    EXPECT_GE(store.stats().threshold_commits, 10u);
    // At least one release a commit, besides those of the index build's row pass.
    EXPECT_GT(store.stats().page_releases, store.stats().threshold_commits);
  }
  // A second store reads the closed file, so the checks cover what was written and not what the
  // first store held in memory.
  TableStore reader;
  int h = Open(reader, "Small", OpenMode::kReadOnly);
  ASSERT_TRUE(reader.SetIndex(h, "ByB").ok());
  char image[12];
  // Steps of 7 mix updated and untouched rows: 0 and 21 are multiples of 3 and must have A 1,
  // while 7 and 14 must have A 0.
  for (int32_t i = 0; i < kRows; i += 7) {
    ASSERT_TRUE(reader.SeekEqual(h, {int64_t{i}}).ok());
    ASSERT_FALSE(reader.AtEnd(h));
    ASSERT_TRUE(reader.ReadRow(h, image).ok());
    SmallRow row = SmallFromImage(image);
    EXPECT_EQ(row.b, i);
    EXPECT_EQ(row.a, i % 3 == 0 ? 1 : 0);
  }
}

TEST_F(StoreTest, FileOperationsForInstallation) {
  {
    TableStore store;
    int h = Open(store);
    Insert(store, h, {"A", 0, 1});
  }  // the destructor closes
  std::string installed = dir_ + "/T.ISA";
  TableStore reader;
  // The order matters for an installation: the contents are synced before the new name points to
  // them, and the directory is synced afterwards so that the rename itself lasts.
  ASSERT_TRUE(reader.SyncFile(path_).ok());
  ASSERT_TRUE(reader.RenameAtomic(path_, installed).ok());
  ASSERT_TRUE(reader.SyncDirectoryOf(installed).ok());
  int h = 0;
  ASSERT_TRUE(reader.OpenTable(installed, "Small", SmallLayout(), &h, OpenMode::kReadOnly).ok());
  EXPECT_EQ(AllB(reader, h), (std::vector<int32_t>{1}));
  ASSERT_TRUE(reader.CloseAll().ok());
  ASSERT_TRUE(TableStore::DeleteFile(installed).ok());
  // Deleting a file that is no longer there is an error, and its message must name the path.
  Status again = TableStore::DeleteFile(installed);
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.message().find(installed), std::string::npos);
}

}  // namespace
}  // namespace lexi

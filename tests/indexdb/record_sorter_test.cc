// The external sort: every record comes out once, in key order, equal keys by run, for keys
// shorter than a word, within two words and longer, in memory, spilled and sorted on the worker
// thread; records dropped from the run being filled are gone.
#include "indexdb/record_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace lexi {
namespace {

// One shape of sorter to test. The key is the first `key_size` bytes of a record, `run_records` is
// how many records fill a run, and `memory_budget` is in bytes, not records.
struct Case {
  const char* name;
  std::size_t record_size;
  std::size_t key_size;
  std::size_t run_records;
  std::size_t memory_budget;
  bool background;
  int pattern;  // 0 random keys, 1 keys sharing all but 2 of up to 20 leading bytes, 2 a few keys
                // many times over
};

// Records of `c`'s shape; the bytes after the key number the record.
std::vector<std::string> Records(const Case& c, std::size_t count) {
  // The fixed seed gives the same records on each test run, so a failure can be repeated.
  std::mt19937 random(11);
  std::vector<std::string> records;
  for (std::size_t i = 0; i < count; ++i) {
    std::string r(c.record_size, '\0');
    for (std::size_t b = 0; b < c.key_size; ++b) r[b] = static_cast<char>(random());
    // The literal is 18 bytes and starts with a NUL, hence memcpy and an explicit length. At least
    // two key bytes stay random: a 12-byte key shares 10 and differs in 2, a 30-byte key shares 18
    // and differs in 12. The subtraction needs a key of at least 2 bytes.
    if (c.pattern == 1) {
      std::memcpy(r.data(), "\x00\x80\xFF\x7F\x01SHARED-PREFIX",
                  std::min<std::size_t>(18, c.key_size - 2));
    }
    // Only the last key byte varies, over A, B and C, so 20000 records share three keys and nearly
    // every comparison of neighbours is a tie.
    if (c.pattern == 2) {
      std::fill(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(c.key_size), 'K');
      r[c.key_size - 1] = static_cast<char>('A' + random() % 3);
    }
    // The record's number goes in low byte first and repeats every four bytes: 300 gives 2C 01 00
    // 00. Shapes with just two bytes after the key still tell all records apart, since 20000 is
    // below 65536.
    for (std::size_t b = c.key_size; b < c.record_size; ++b) {
      r[b] = static_cast<char>(i >> (8 * ((b - c.key_size) % 4)));
    }
    records.push_back(r);
  }
  return records;
}

class RecordSorterTest : public ::testing::TestWithParam<Case> {};

TEST_P(RecordSorterTest, EveryRecordOnceInKeyOrderEqualKeysByRun) {
  const Case& c = GetParam();
  RecordSorter::Options options;
  options.record_size = c.record_size;
  options.key_size = c.key_size;
  options.run_records = c.run_records;
  options.memory_budget = c.memory_budget;
  options.scratch_dir = ::testing::TempDir();
  options.background = c.background;
  RecordSorter sorter(options);
  constexpr std::size_t kCount = 20000;
  const std::vector<std::string> in = Records(c, kCount);
  for (const std::string& r : in) {
    // Add hands out a slot and the callback fills it; all `record_size` bytes are written here.
    ASSERT_TRUE(sorter.Add([&](char* slot) { std::memcpy(slot, r.data(), r.size()); }).ok());
  }
  std::vector<std::pair<std::string, std::size_t>> out;  // record, run
  ASSERT_TRUE(sorter
                  .Merge([&](const char* record, std::size_t run, bool*) {
                    out.emplace_back(std::string(record, c.record_size), run);
                    return Status::Ok();
                  })
                  .ok());
  ASSERT_EQ(out.size(), kCount);
  for (std::size_t i = 1; i < out.size(); ++i) {
    // Only the key decides the order, compared as unsigned bytes. On equal keys the run number
    // must not fall; the order of equal keys within one run is left open.
    const int order = std::memcmp(out[i - 1].first.data(), out[i].first.data(), c.key_size);
    ASSERT_LE(order, 0) << i;
    if (order == 0) {
      ASSERT_LE(out[i - 1].second, out[i].second) << i;
    }
  }
  std::vector<std::string> got;
  for (const auto& [record, run] : out) got.push_back(record);
  // Sorting both sides by the whole record compares them as multisets, so a lost, doubled or
  // altered record shows, whatever order equal keys came out in.
  std::vector<std::string> want = in;
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_TRUE(got == want);
  // Rounded up to count a last run that is not full: with 1500 records a run, 21499 / 1500 gives
  // 14 runs, the last holding 500.
  const std::size_t runs = (kCount + c.run_records - 1) / c.run_records;
  EXPECT_EQ(sorter.stats().runs, runs);
  // Runs stay in memory in turn while they fit the budget; a lone run never spills.
  std::size_t kept_bytes = 0, spilled = 0;
  // Replays the budget rule by hand. With 1000 records of 22 bytes a run takes 22000 bytes, so a
  // budget of 110000 keeps 5 of the 20 runs and spills 15. The `runs > 1` condition leaves
  // `spilled` at 0 for a lone run even when the budget is 0.
  for (std::size_t r = 0; r < runs && runs > 1; ++r) {
    const std::size_t bytes = std::min(c.run_records, kCount - r * c.run_records) * c.record_size;
    if (kept_bytes + bytes <= c.memory_budget) {
      kept_bytes += bytes;
    } else {
      ++spilled;
    }
  }
  EXPECT_EQ(sorter.stats().runs_spilled, spilled);
}

// The first shape has a run larger than the input and so never fills it. The last has no bytes
// after the key and makes 6667 runs of three records, the final one holding two.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RecordSorterTest,
    ::testing::Values(Case{"OneRunInMemory", 26, 24, 1u << 20, 0, false, 0},
                      Case{"ShortKey", 5, 3, 1500, 0, false, 0},
                      Case{"KeyWithinTwoWords", 22, 12, 1500, 0, false, 1},
                      Case{"LongKeySpilled", 40, 30, 1500, 0, false, 0},
                      Case{"LongSharedKeys", 40, 30, 1500, 0, false, 1},
                      Case{"FewKeysManyTimes", 22, 20, 700, 0, false, 2},
                      Case{"SomeRunsKept", 22, 20, 1000, 5 * 22 * 1000, false, 0},
                      Case{"OnTheWorker", 22, 20, 1000, 3 * 22 * 1000, true, 2},
                      Case{"TinyRunsKept", 10, 10, 3, 1u << 30, false, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RecordSorterDropTest, DroppedRecordsOfTheOpenRunAreGone) {
  RecordSorter::Options options;
  options.record_size = 4;
  options.key_size = 2;
  options.run_records = 4;
  options.memory_budget = 1 << 20;
  RecordSorter sorter(options);
  for (const char* r : {"b1x1", "a1x2", "c2x3", "a2x4", "d1x5", "a1x6"}) {
    ASSERT_TRUE(sorter.Add([&](char* slot) { std::memcpy(slot, r, 4); }).ok());
  }
  EXPECT_EQ(sorter.closed_runs(), 1u);  // b1 a1 c2 a2; d1 a1 still open
  // Only d1x5 and a1x6 are in the open run and both match. b1x1 and a1x2 match too, but their run
  // is closed, so they stay and the count is 2.
  EXPECT_EQ(sorter.DropFromOpenRun([](const char* r) { return r[1] == '1'; }), 2u);
  ASSERT_TRUE(sorter.Add([&](char* slot) { std::memcpy(slot, "a1x7", 4); }).ok());
  std::vector<std::string> out;
  ASSERT_TRUE(sorter
                  .Merge([&](const char* record, std::size_t run, bool*) {
                    out.push_back(std::string(record, 4) + std::to_string(run));
                    return Status::Ok();
                  })
                  .ok());
  // The last digit is the run: a1x2 from run 0 comes before a1x7 from run 1 because their keys are
  // equal. a1x7 went into the run that the drop had emptied.
  EXPECT_EQ(out, (std::vector<std::string>{"a1x20", "a1x71", "a2x40", "b1x10", "c2x30"}));
}

TEST(RecordSorterDropTest, StopEndsTheMergeInOneRunAndInMany) {
  // 600 records leave a single unfilled run at 1000 a run, and make 200 runs at 3 a run, so the
  // stop flag is tried on both kinds of merge.
  for (std::size_t run_records : {std::size_t{1000}, std::size_t{3}}) {
    RecordSorter::Options options;
    options.record_size = 4;
    options.key_size = 4;
    options.run_records = run_records;
    options.memory_budget = 1 << 20;
    RecordSorter sorter(options);
    for (uint32_t i = 0; i < 600; ++i) {
      ASSERT_TRUE(sorter.Add([&](char* slot) { std::memcpy(slot, &i, 4); }).ok());
    }
    int seen = 0;
    // The callback sets the flag on the seventh record. Any further call would raise `seen` above
    // 7, and stopping early still has to return an ok status.
    ASSERT_TRUE(sorter
                    .Merge([&](const char*, std::size_t, bool* stop) {
                      *stop = ++seen == 7;
                      return Status::Ok();
                    })
                    .ok());
    EXPECT_EQ(seen, 7) << run_records;
  }
}

TEST(RecordSorterErrorTest, SpillWithoutAUsableDirectoryFails) {
  for (const std::string& dir : {std::string(), std::string("/nonexistent-dir/for-sorting")}) {
    RecordSorter::Options options;
    options.record_size = 8;
    options.key_size = 8;
    options.run_records = 2;
    options.scratch_dir = dir;
    RecordSorter sorter(options);
    Status status;
    // Two records fill a run, so the third needs a second run and the error must show by then. The
    // loop ends at the first failure, so a later ok cannot hide it.
    for (int i = 0; i < 3 && status.ok(); ++i) {
      status = sorter.Add([](char* slot) { std::memset(slot, 'x', 8); });
    }
    EXPECT_FALSE(status.ok()) << dir;
    // A spill that failed is not counted as done.
    EXPECT_EQ(sorter.stats().runs_spilled, 0u);
  }
}

}  // namespace
}  // namespace lexi

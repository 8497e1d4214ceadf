// Sorted word runs: merge order (equal keys in the order added) in memory and spilled to disk,
// removal of a document's rows, and whole runs that give the same database as the work table.
#include "indexer/word_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/indexer/core_fixture.h"

namespace lexi {
namespace {

WordRecRow Row(const std::string& word, int16_t count, int32_t doc, int16_t item = 1) {
  WordRecRow row;
  row.Word.Set(word);
  row.WordCt = count;
  row.DocNum = doc;
  row.SplitItem = item;
  return row;
}

using Key = std::tuple<std::string, int32_t, int16_t, int16_t>;  // word, doc, item, count

std::vector<Key> Merged(WordRuns& runs) {
  std::vector<Key> out;
  Status status = runs.Merge([&](const WordRecRow& r, bool*) {
    out.emplace_back(std::string(r.Word.bytes.data(), 10), r.DocNum, r.SplitItem, r.WordCt);
    return Status::Ok();
  });
  EXPECT_TRUE(status.ok()) << status.message();
  return out;
}

std::string Padded(const std::string& w) { return w + std::string(10 - w.size(), ' '); }

struct Limits {
  std::size_t budget;
  std::size_t batch;
};

WordRunsOptions Options(std::size_t budget, std::size_t batch,
                        const std::string& dir = ::testing::TempDir()) {
  WordRunsOptions options;
  options.memory_budget = budget;
  options.batch_rows = batch;
  options.scratch_dir = dir;
  return options;
}

class WordRunsOrderTest : public ::testing::TestWithParam<Limits> {};

// Rows sort by word (unsigned bytes), then DocNum and SplitItem as signed numbers; equal keys
// keep the order they were added in, within a batch and across batches and spilled runs alike.
TEST_P(WordRunsOrderTest, MergeGivesByWordOrderWithEqualKeysInOrderAdded) {
  WordRuns runs(Options(GetParam().budget, GetParam().batch));
  const std::vector<WordRecRow> rows = {
      Row("BETA", 1, 2),          Row("ALPHA", 2, 1),  Row("\xE9T\xC9", 3, 1), Row("ALPHA", 4, 1),
      Row("ALPHA", 5, -3),        Row("BETA", 6, 2),   Row("ALPHA", 7, 1, -1), Row("ALPHA", 8, 1),
      Row("ALPHABETICAL", 9, 1), Row("BETA", 10, 1),  Row("ALPHA", 11, 1, 2)};
  for (const WordRecRow& r : rows) ASSERT_TRUE(runs.Add(r).ok());
  EXPECT_EQ(runs.live_rows(), 11);
  const std::vector<Key> want = {
      {Padded("ALPHA"), -3, 1, 5},       {Padded("ALPHA"), 1, -1, 7}, {Padded("ALPHA"), 1, 1, 2},
      {Padded("ALPHA"), 1, 1, 4},        {Padded("ALPHA"), 1, 1, 8},  {Padded("ALPHA"), 1, 2, 11},
      {"ALPHABETIC", 1, 1, 9},           {Padded("BETA"), 1, 1, 10},  {Padded("BETA"), 2, 1, 1},
      {Padded("BETA"), 2, 1, 6},         {Padded("\xE9T\xC9"), 1, 1, 3}};
  EXPECT_EQ(Merged(runs), want);
  const std::size_t batches = (rows.size() + GetParam().batch - 1) / GetParam().batch;
  EXPECT_EQ(runs.stats().runs, batches);
  // With nothing allowed in memory every run spills, unless it is the only one.
  EXPECT_EQ(runs.stats().runs_spilled, GetParam().budget == 0 && batches > 1 ? batches : 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, WordRunsOrderTest,
                         ::testing::Values(Limits{1u << 20, 1000}, Limits{1u << 20, 3},
                                           Limits{0, 3}, Limits{0, 1}));

// A document's earlier rows go wherever they are (batch, run in memory, spilled run); rows added
// after the removal stay, and rows with the sentinel word are never removed.
TEST(WordRunsTest, DeleteDocRemovesOnlyEarlierRowsOfThatDocument) {
  for (std::size_t budget : {std::size_t{1} << 20, std::size_t{0}}) {
    WordRuns runs(Options(budget, 2));
    const std::string sentinel = std::string(1, '\xFF');
    for (const WordRecRow& r : {Row("ALPHA", 1, 1), Row("BETA", 1, 2), Row("GAMMA", 1, 1),
                                Row(sentinel, 1, 1), Row("DELTA", 1, 1)}) {
      ASSERT_TRUE(runs.Add(r).ok());
    }
    EXPECT_EQ(runs.DeleteDoc(1), 3);
    EXPECT_EQ(runs.DeleteDoc(1), 0);
    EXPECT_EQ(runs.DeleteDoc(7), 0);
    ASSERT_TRUE(runs.Add(Row("ALPHA", 2, 1)).ok());
    EXPECT_EQ(runs.live_rows(), 3);
    const std::vector<Key> want = {
        {Padded("ALPHA"), 1, 1, 2}, {Padded("BETA"), 2, 1, 1}, {Padded(sentinel), 1, 1, 1}};
    EXPECT_EQ(Merged(runs), want) << budget;
    EXPECT_EQ(runs.stats().runs_spilled, budget == 0 ? 3u : 0u);
  }
}

TEST(WordRunsTest, StopEndsTheMergeEarly) {
  WordRuns runs(Options(0, 2));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(runs.Add(Row("W" + std::to_string(i), 1, 1)).ok());
  int seen = 0;
  ASSERT_TRUE(runs.Merge([&](const WordRecRow&, bool* stop) {
                    *stop = ++seen == 2;
                    return Status::Ok();
                  }).ok());
  EXPECT_EQ(seen, 2);
}

TEST(WordRunsTest, UnwritableTemporaryDirectoryIsAnError) {
  WordRuns runs(Options(0, 1, "/nonexistent-dir/for-runs"));
  Status status = runs.Add(Row("ALPHA", 1, 1));
  if (status.ok()) status = runs.Add(Row("BETA", 1, 1));
  if (status.ok()) status = runs.Add(Row("GAMMA", 1, 1));
  if (status.ok()) status = runs.Merge([](const WordRecRow&, bool*) { return Status::Ok(); });
  EXPECT_EQ(status.message(), "Cannot create a sort file in /nonexistent-dir/for-runs");
}

// Whole runs: gathering rows in runs (in memory, or spilled at every two rows) gives the same
// database, progress figures and totals as the work table does.
class WordRunsRunTest : public CoreFixture {
 protected:
  struct Outcome {
    std::vector<WordRecRow> by_word;
    std::vector<WordRecRow> by_doc;
    std::vector<FileInfoRow> info;
    std::string printed;
    int32_t words_deleted;
    uint64_t runs_spilled;
  };
  Outcome RunAll(bool runs, const WordRunsOptions& options) {
    word_runs_options_ = options;
    word_runs_options_.enabled = runs;
    ClearPrintedText();
    WriteFile("c/work/docs/a.txt", "alpha beta alpha\r\ngamma\r\n");
    WriteFile("c/work/docs/b.txt", "beta beta delta\r\nalpha epsilon\r\n");
    WriteFile("c/work/docs/c.txt", "zeta eta theta iota kappa lambda mu nu xi omicron pi\r\n");
    StartRun(kNew);
    EXPECT_TRUE(Index("A.TXT", "alpha title").ok());
    EXPECT_TRUE(Index("B.TXT").ok());
    EXPECT_EQ(state_.word_runs != nullptr, runs);
    const std::shared_ptr<WordRuns> word_runs = state_.word_runs;  // finishing lets it go
    // A changed document met again loses its earlier rows.
    WriteFile("c/work/docs/a.txt", "omega alpha\r\n");
    SetMtime("c/work/docs/a.txt", 2001, 1, 1, 1, 1, 0);
    EXPECT_TRUE(Index("A.TXT", "alpha title").ok());
    EXPECT_TRUE(Index("C.TXT").ok());
    const int32_t deleted = state_.words_deleted;
    EXPECT_TRUE(Finish().ok());
    return {WordRows(Installed(), kByWord), WordRows(Installed(), kByDoc), InfoRows(Installed()),
            std::regex_replace(PrintedText(), std::regex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"), "T"),
            deleted, word_runs != nullptr ? word_runs->stats().runs_spilled : 0};
  }
};

bool SameRows(const std::vector<WordRecRow>& a, const std::vector<WordRecRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Word.bytes != b[i].Word.bytes || a[i].WordCt != b[i].WordCt ||
        a[i].DocNum != b[i].DocNum || a[i].SplitItem != b[i].SplitItem) {
      return false;
    }
  }
  return true;
}

TEST_F(WordRunsRunTest, RunsInMemoryAndSpilledGiveTheWorkTablesDatabase) {
  settings_.title_weight = 5;
  const Outcome table = RunAll(false, WordRunsOptions());
  ASSERT_GT(table.by_word.size(), 10u);
  EXPECT_GT(table.words_deleted, 0);
  for (const WordRunsOptions& limits : {WordRunsOptions(), Options(1, 2)}) {
    const Outcome runs = RunAll(true, limits);
    EXPECT_EQ(runs.runs_spilled > 5, limits.batch_rows == 2) << runs.runs_spilled;
    EXPECT_TRUE(SameRows(runs.by_word, table.by_word)) << limits.batch_rows;
    EXPECT_TRUE(SameRows(runs.by_doc, table.by_doc)) << limits.batch_rows;
    EXPECT_EQ(runs.info.size(), table.info.size());
    EXPECT_EQ(runs.words_deleted, table.words_deleted);
    EXPECT_EQ(runs.printed, table.printed) << limits.batch_rows;
  }
}

}  // namespace
}  // namespace lexi

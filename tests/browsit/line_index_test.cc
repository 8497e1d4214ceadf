// The line index against the line reader the indexer reads split documents with: the same lines,
// numbered the same, for every kind of line end, character 26, and texts long enough to cross
// the index's checkpoints.
#include "browsit/line_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/fs/line_reader.h"

namespace lexi {
namespace {

// The lines as the indexer's line reader gives them.
std::vector<std::string> ReaderLines(const std::string& text) {
  char path[] = "/tmp/browsit_lines_XXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path, std::ios::binary) << text;
  LineReader reader;
  EXPECT_EQ(reader.OpenHost(path), 0);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  ::unlink(path);
  return lines;
}

// Every way the index answers, checked against `expected`.
void CheckIndex(const std::string& text, const std::vector<std::string>& expected) {
  LineIndex index(text.data(), text.size());
  ASSERT_EQ(index.LineCount(), static_cast<std::int64_t>(expected.size()));
  std::vector<std::size_t> starts;
  for (std::size_t n = 1; n <= expected.size(); ++n) {
    const std::optional<std::size_t> start = index.LineStart(static_cast<std::int64_t>(n));
    ASSERT_TRUE(start) << n;
    const std::size_t end = index.LineEnd(*start);
    ASSERT_EQ(text.substr(*start, end - *start), expected[n - 1]) << "line " << n;
    starts.push_back(*start);
  }
  EXPECT_FALSE(index.LineStart(static_cast<std::int64_t>(expected.size()) + 1));
  EXPECT_FALSE(index.LineStart(0));
  // Walking back from the end gives the same starts, and every byte lies on its line.
  std::size_t at = index.end();
  for (std::size_t n = expected.size(); n > 0; --n) {
    at = index.PrevLineStart(at);
    ASSERT_EQ(at, starts[n - 1]) << "back to line " << n;
  }
  for (std::size_t n = 0; n < starts.size(); ++n) {
    const std::size_t next = n + 1 < starts.size() ? starts[n + 1] : index.end();
    ASSERT_EQ(index.NextLineStart(starts[n]), next) << n + 1;
    for (std::size_t pos = starts[n]; pos < next; pos += 1 + (next - starts[n]) / 7) {
      const LineIndex::Line line = index.LineAt(pos);
      ASSERT_EQ(line.number, static_cast<std::int64_t>(n + 1)) << pos;
      ASSERT_EQ(line.start, starts[n]) << pos;
    }
  }
}

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class LineEndsTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineEndsTest, SameLinesAsTheLineReader) {
  const LinesCase& c = GetParam();
  EXPECT_EQ(ReaderLines(c.text), c.lines);
  CheckIndex(c.text, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineEndsTest,
    ::testing::Values(LinesCase{"Empty", "", {}},
                      LinesCase{"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
                      LinesCase{"LoneCr", "one\rtwo\rthree", {"one", "two", "three"}},
                      LinesCase{"LoneLf", "one\ntwo\n", {"one", "two"}},
                      LinesCase{"Mixed", "a\r\nb\rc\nd\n\re", {"a", "b", "c", "d", "", "e"}},
                      LinesCase{"CrCrLf", "\r\r\n\n\r", {"", "", "", ""}},
                      LinesCase{"NoEndAtLast", "one\r\ntwo", {"one", "two"}},
                      LinesCase{"Ctrl26EndsText",
                                "one\r\ntw\x1A"
                                "o\r\nthree",
                                {"one", "tw"}},
                      LinesCase{"Ctrl26AfterLineEnd",
                                "one\r\n\x1A"
                                "two",
                                {"one"}},
                      LinesCase{"Ctrl26First",
                                "\x1A"
                                "one",
                                {}},
                      LinesCase{"ControlBytesStay",
                                std::string("a\0b\x1b\tc\r\n", 7),
                                {std::string("a\0b\x1b\tc", 6)}},
                      LinesCase{"LongLine",
                                std::string(300, 'x') + "\r" + std::string(70, 'y'),
                                {std::string(300, 'x'), std::string(70, 'y')}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

TEST(LineIndexTest, ManyLinesAcrossCheckpoints) {
  // 5000 lines of every length and line end, so the scan crosses several checkpoints and the
  // vector scan meets line ends at every position of its 64-byte steps.
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string text;
  std::vector<std::string> lines;
  for (int n = 0; n < 5000; ++n) {
    lines.push_back(
        std::string(static_cast<std::size_t>(n * 7 % 131), static_cast<char>('a' + n % 26)));
    text += lines.back() + ends[n % 3];
  }
  EXPECT_EQ(ReaderLines(text), lines);
  CheckIndex(text, lines);
  // Jumps in any order, before and after the scan from the top has passed them.
  LineIndex index(text.data(), text.size());
  for (std::int64_t n : {4999, 3, 2048, 1025, 1024, 1, 5000, 4000}) {
    const std::optional<std::size_t> start = index.LineStart(n);
    ASSERT_TRUE(start);
    EXPECT_EQ(text.substr(*start, index.LineEnd(*start) - *start),
              lines[static_cast<std::size_t>(n - 1)])
        << n;
  }
}

TEST(LineIndexTest, ClipAtEndFindsACharacter26AheadOfTheScan) {
  const std::string text =
      "one\ntwo\nthree\x1A"
      "four\n";
  LineIndex index(text.data(), text.size());
  EXPECT_EQ(index.end(), text.size());  // nothing scanned yet
  EXPECT_EQ(index.ClipAtEnd(4, 100), 13u);
  EXPECT_EQ(index.end(), 13u);
  EXPECT_EQ(index.LineCount(), 3);
}

}  // namespace
}  // namespace lexi

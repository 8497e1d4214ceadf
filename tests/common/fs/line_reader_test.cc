/*
 * Checks how LineReader splits a file into lines, counts its offset and reports files it cannot
 * open. The Lines helper writes the bytes to a host file, opens it by its DOS name and reads until
 * ReadLine returns false.
 */
#include "common/fs/line_reader.h"

#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

class LineReaderTest : public DriveFixture {
 protected:
  std::vector<std::string> Lines(const std::string& bytes) {
    WriteFile("c/work/lines.txt", bytes);
    LineReader reader;
    EXPECT_EQ(reader.Open("LINES.TXT"), 0);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(&line)) lines.push_back(line);
    // ReadLine also returns false at the normal end, so the error code has to show that reading
    // did not fail.
    EXPECT_EQ(reader.error(), 0);
    return lines;
  }
};

TEST_F(LineReaderTest, LineEnds) {
  using V = std::vector<std::string>;
  // CR, LF and CR LF each end a line, so "a\r\r\nb" holds an empty line between a and b. Byte 0x1A
  // ends the text even in the middle of a line, and what precedes it on that line still counts.
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"", V{}},
      {"a", V{"a"}},
      {"a\r\nb\r\n", V{"a", "b"}},
      {"a\nb", V{"a", "b"}},
      {"a\rb\r", V{"a", "b"}},
      {"a\r\r\nb", V{"a", "", "b"}},
      {"a\n\rb", V{"a", "", "b"}},
      {"\r\n\r\n", V{"", ""}},
      {"a\r\nb\x1a"
       "c\r\nd",
       V{"a", "b"}},
      {"a\r\n\x1a"
       "more",
       V{"a"}},
      {"\x1a", V{}},
      {std::string("a\0b\n", 4), V{std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines);
}

TEST_F(LineReaderTest, CrLfSplitAcrossBlocks) {
  // With the CR this makes 16384 bytes, so the LF opens the next block and must not count as an
  // empty line.
  std::string first(16383, 'x');
  std::vector<std::string> lines = Lines(first + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], "next");
}

TEST_F(LineReaderTest, OffsetCountsLineEnds) {
  WriteFile("c/work/lines.txt", "ab\r\ncd\ne");
  LineReader reader;
  ASSERT_EQ(reader.Open("LINES.TXT"), 0);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  // Two letters and CR LF make 4; "cd" and a lone LF add 3.
  EXPECT_EQ(reader.Offset(), 4);
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(reader.Offset(), 7);
}

TEST_F(LineReaderTest, OpenErrors) {
  LineReader reader;
  EXPECT_EQ(reader.Open("MISSING.TXT"), 2);
  EXPECT_EQ(reader.Open("NODIR\\X.TXT"), 3);
  EXPECT_EQ(reader.Open("DOCS"), 5);
  EXPECT_EQ(reader.Open(""), 2);
  ASSERT_EQ(mkfifo(Host("c/work/fifo").c_str(), 0644), 0);
  EXPECT_EQ(reader.Open("FIFO"), 5);  // never opened, so never waits for a writer
  EXPECT_FALSE(reader.is_open());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(&line));
}

}  // namespace
}  // namespace lexi

// The viewer's command line, as the searcher builds it and as a user types it.
#include "browsit/browse_args.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lexi {
namespace {

using Outcome = ParsedArgs::Outcome;

// Checks how ParseBrowseArgs turns an argument list into a path, a line range, a wrap flag and
// search words, or into help or an error. Each row of the table at the end is one ArgsCase, which
// the single parameterized test parses and compares field by field. Expect builds the wanted
// result for rows that should browse; the other rows leave it at its default, and it is not
// compared.
struct ArgsCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  // The arguments alone, without the program name in front.
  std::vector<std::string> args;
  Outcome outcome;
  BrowseArgs expected;  // when kBrowse
  std::string error;    // when kError
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class ArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ArgsTest, Parses) {
  const ArgsCase& c = GetParam();
  const ParsedArgs parsed = ParseBrowseArgs(c.args);
  // Asserted rather than expected, as the remaining comparisons mean little under a different
  // outcome; the parser's message is shown to explain it.
  ASSERT_EQ(parsed.outcome, c.outcome) << parsed.error;
  // Compared for each outcome, so browsing and help must leave the error empty.
  EXPECT_EQ(parsed.error, c.error);
  if (c.outcome != Outcome::kBrowse) return;
  const BrowseArgs& a = parsed.args;
  EXPECT_EQ(a.path, c.expected.path);
  // Tells a file without a range from one with a range; without one, both line numbers are
  // expected to be 0.
  EXPECT_EQ(a.has_item, c.expected.has_item);
  EXPECT_EQ(a.first, c.expected.first);
  EXPECT_EQ(a.last, c.expected.last);
  EXPECT_EQ(a.wrap, c.expected.wrap);
  EXPECT_EQ(a.words, c.expected.words);
}

// Takes all the fields as arguments, so a row cannot leave one out by accident.
BrowseArgs Expect(std::string path, bool item, std::int64_t first, std::int64_t last, bool wrap,
                  std::vector<std::string> words) {
  BrowseArgs a;
  a.path = std::move(path);
  a.has_item = item;
  a.first = first;
  a.last = last;
  a.wrap = wrap;
  a.words = std::move(words);
  return a;
}

// The ranges show the clamping: "/9-7" gives 9 to 9, "/0-3" gives 1 to 3, and numbers too big for
// 64 bits stop at INT64_MAX. In the code page rows, the UTF-8 bytes C3 BC and the single byte 81
// both end as 81. Those literals are cut after the escape because a hex escape runs on over
// following hex digits, and "b" and "e" are such digits.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgsTest,
    ::testing::Values(
        // The searcher's two templates, the words after an empty-looking double blank.
        ArgsCase{"WholeDocument",
                 {"/docs/README.TXT", "/WRAP", "/H", "", "CAT", "DOG"},
                 Outcome::kBrowse,
                 Expect("/docs/README.TXT", false, 0, 0, true, {"CAT", "DOG"}),
                 ""},
        ArgsCase{"SplitItem",
                 {"/docs/BIG.TXT", "/120-180", "/WRAP", "/H", "", "CAT", "DOG"},
                 Outcome::kBrowse,
                 Expect("/docs/BIG.TXT", true, 120, 180, true, {"CAT", "DOG"}),
                 ""},
        ArgsCase{"WordsInOneArgument",
                 {"a.txt", "/H", "  CAT DOG "},
                 Outcome::kBrowse,
                 Expect("a.txt", false, 0, 0, false, {"CAT", "DOG"}),
                 ""},
        ArgsCase{"AnyCaseAnyOrder",
                 {"a.txt", "/wrap", "/7-9", "/h", "dog*"},
                 Outcome::kBrowse,
                 Expect("a.txt", true, 7, 9, true, {"dog*"}),
                 ""},
        ArgsCase{"EverythingAfterHIsAWord",
                 {"a.txt", "/H", "/WRAP", "x.txt"},
                 Outcome::kBrowse,
                 Expect("a.txt", false, 0, 0, false, {"/WRAP", "x.txt"}),
                 ""},
        ArgsCase{"Utf8WordToCodePage437",
                 {"a.txt", "/H",
                  "\xC3\xBC"
                  "ber"},
                 Outcome::kBrowse,
                 Expect("a.txt", false, 0, 0, false,
                        {"\x81"
                         "ber"}),
                 ""},
        ArgsCase{"CodePage437WordKept",
                 {"a.txt", "/H",
                  "\x81"
                  "ber"},
                 Outcome::kBrowse,
                 Expect("a.txt", false, 0, 0, false,
                        {"\x81"
                         "ber"}),
                 ""},
        ArgsCase{"ReversedRangeIsItsFirstLine",
                 {"a.txt", "/9-7"},
                 Outcome::kBrowse,
                 Expect("a.txt", true, 9, 9, false, {}),
                 ""},
        ArgsCase{"LineZeroIsLineOne",
                 {"a.txt", "/0-3"},
                 Outcome::kBrowse,
                 Expect("a.txt", true, 1, 3, false, {}),
                 ""},
        ArgsCase{"HugeLineNumber",
                 {"a.txt", "/99999999999999999999999-99999999999999999999999"},
                 Outcome::kBrowse,
                 Expect("a.txt", true, INT64_MAX, INT64_MAX, false, {}),
                 ""},
        ArgsCase{"FileOnly",
                 {"/etc/hosts"},
                 Outcome::kBrowse,
                 Expect("/etc/hosts", false, 0, 0, false, {}),
                 ""},
        ArgsCase{"Help", {"/?"}, Outcome::kHelp, {}, ""},
        ArgsCase{"NoFile", {}, Outcome::kError, {}, "no file given"},
        ArgsCase{"UnknownSwitch", {"a.txt", "/PAGE"}, Outcome::kError, {}, "unknown switch /PAGE"},
        ArgsCase{"HalfARange", {"a.txt", "/120-"}, Outcome::kError, {}, "unknown switch /120-"},
        ArgsCase{
            "LettersInARange", {"a.txt", "/1-2x"}, Outcome::kError, {}, "unknown switch /1-2x"},
        ArgsCase{"SecondFile", {"a.txt", "b.txt"}, Outcome::kError, {}, "one file only: b.txt"}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lexi

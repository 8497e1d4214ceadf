// REPLACST, RINSTR, ReverseString, IntToStr and SplitWords.
#include "common/text/strings.h"

#include <gtest/gtest.h>

namespace lexi {
namespace {

struct ReplaceCase {
  std::string text, find, repl, want;
  bool changed, invalid;
};

// Matches are taken from left to right without overlap, and the result is not searched again:
// "XXXX" with "XX" to "X" has two matches and ends as "XX", not "X". An empty `find` sets
// `invalid` and leaves the text alone.
TEST(ReplacstTest, Table) {
  const ReplaceCase cases[] = {
      {"AXBXC", "X", "YY", "AYYBYYC", true, false},
      {"AXBXC", "X", "X", "AXBXC", false, false},     // find == repl: nothing, not changed
      {"AA", "A", "AA", "AAAA", true, false},          // inserted text is not searched again
      {"ABC", "", "Z", "ABC", false, true},            // empty find
      {"A\r\nB\r\n", "\r\n", "", "AB", true, false},   // empty repl deletes
      {"ABC", "X", "Y", "ABC", false, false},          // not found
      {"", "X", "Y", "", false, false},
      {"aXa", "x", "Y", "aXa", false, false},          // case-sensitive
      {"XXXX", "XX", "X", "XX", true, false},
      {"\x01 file", "\x01", "C:\\A B.TXT", "C:\\A B.TXT file", true, false},
  };
  for (const ReplaceCase& c : cases) {
    std::string text = c.text;
    // Both flags start as the opposite of what is expected, so a case passes only if REPLACST
    // writes them, even when nothing is replaced.
    bool changed = !c.changed, invalid = !c.invalid;
    REPLACST(text, c.find, c.repl, &changed, &invalid);
    EXPECT_EQ(text, c.want) << c.text << " / " << c.find;
    EXPECT_EQ(changed, c.changed) << c.text << " / " << c.find;
    EXPECT_EQ(invalid, c.invalid) << c.text << " / " << c.find;
  }
}

TEST(ReplacstTest, NullOutArgumentsAreAllowed) {
  std::string text = "A-B";
  REPLACST(text, "-", "+", nullptr, nullptr);
  EXPECT_EQ(text, "A+B");
}

// Positions count from 1 and name the start of the last match, so 0 is free to mean "none"; an
// empty `find` also gives 0. Matches may overlap: the last "AA" in "AAA" starts at 2.
TEST(RinstrTest, Table) {
  const struct {
    std::string text, find;
    int want;
  } cases[] = {
      {"C:\\A\\B.TXT", "\\", 5}, {"ABC", "X", 0},   {"AAA", "AA", 2}, {"ABCABC", "ABC", 4},
      {"ABC", "ABC", 1},          {"AB", "ABC", 0},  {"", "X", 0},     {"ABC", "", 0},
      {"", "", 0},                {"abc", "B", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RINSTR(c.text, c.find), c.want) << c.text << " / " << c.find;
}

// The last pair gives its lengths explicitly, because a string built from the literal alone would
// end at the NUL.
TEST(ReverseStringTest, Table) {
  for (const auto& [in, want] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"A", "A"}, {"AB", "BA"}, {"C:\\X", "X\\:C"}, {std::string("\0a", 2), std::string("a\0", 2)}}) {
    std::string s = in;
    ReverseString(s);
    EXPECT_EQ(s, want);
  }
}

// INT64_MIN has no positive counterpart, so a conversion that first negates the number would
// overflow on it.
TEST(IntToStrTest, Table) {
  const std::pair<long long, std::string> cases[] = {
      {0, "0"}, {15, "15"}, {-7, "-7"}, {32767, "32767"}, {-32768, "-32768"},
      {1000000, "1000000"}, {INT64_MIN, "-9223372036854775808"}};
  for (const auto& [n, want] : cases) EXPECT_EQ(IntToStr(n), want);
}

TEST(TrimBlanksTest, OnlyBlanksAreTrimmed) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimLeadingBlanks("  a b  "), "a b  ");
  EXPECT_EQ(TrimLeadingBlanks(""), "");
}

// The result has n + 1 elements: words in 1 to n, the unsplit rest in 0. "A B C D" with n = 2
// gives "A", "B" and the rest "C D". Missing words are empty. Blanks around a piece are trimmed,
// so runs of blanks make no empty words, while ",," does.
TEST(SplitWordsTest, Table) {
  const struct {
    std::string line, separator;
    int n;
    std::vector<std::string> want;  // element 0 first
  } cases[] = {
      {"  A   B  ", " ", 3, {"", "A", "B", ""}},
      {"A B C D", " ", 2, {"C D", "A", "B"}},
      {"", " ", 2, {"", "", ""}},
      {"A\tB C", " ", 2, {"", "A\tB", "C"}},
      {"A,B,,C", ",", 4, {"", "A", "B", "", "C"}},
      {"A, B", ",", 2, {"", "A", "B"}},
      {"A B", " ", 0, {"A B"}},
      {"A B", "", 2, {"", "A B", ""}},
      {"A--B--C", "--", 2, {"C", "A", "B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWords(c.line, c.separator, c.n), c.want) << c.line;
  // In this form the vector's size sets the number of words, here 3 - 1 = 2, and its old contents
  // are overwritten.
  std::vector<std::string> words = {"x", "y", "z"};
  SplitWords("P Q R", " ", words);
  EXPECT_EQ(words, (std::vector<std::string>{"R", "P", "Q"}));
  // An empty vector has no element 0 for the rest, so it grows to one element that takes the whole
  // line.
  std::vector<std::string> none;
  SplitWords("P Q", " ", none);
  EXPECT_EQ(none, (std::vector<std::string>{"P Q"}));
}

}  // namespace
}  // namespace lexi

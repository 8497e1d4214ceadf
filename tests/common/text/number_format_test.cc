// Console numbers, pictures, print zones, time of day and switch-value numbers.
#include "common/text/number_format.h"

#include <gtest/gtest.h>

namespace lexi {
namespace {

// The first position is a blank or the minus sign, and a blank always follows. The zero before a
// decimal point is dropped, and 2/3 shows seven digits. INT64_MIN is here because its magnitude
// does not fit in an int64_t.
TEST(ConsoleNumberTest, Table) {
  EXPECT_EQ(ConsoleNumber(int64_t{5}), " 5 ");
  EXPECT_EQ(ConsoleNumber(int64_t{-5}), "-5 ");
  EXPECT_EQ(ConsoleNumber(int64_t{0}), " 0 ");
  EXPECT_EQ(ConsoleNumber(int64_t{1234567}), " 1234567 ");
  EXPECT_EQ(ConsoleNumber(INT64_MIN), "-9223372036854775808 ");
  EXPECT_EQ(ConsoleNumber(5.0), " 5 ");
  EXPECT_EQ(ConsoleNumber(-5.0), "-5 ");
  EXPECT_EQ(ConsoleNumber(0.5), " .5 ");
  EXPECT_EQ(ConsoleNumber(-1.25), "-1.25 ");
  EXPECT_EQ(ConsoleNumber(2.0 / 3.0), " .6666667 ");
}

// A field's width counts its commas, and both backslashes of a text field. The sign takes a
// position as well: -5 fits "##" but in "#" becomes "%-5". In "###,###,###", 11 wide, 1234567890
// needs 13 characters and so is printed whole after "%".
TEST(FormatUsingTest, Table) {
  const struct {
    std::string picture;
    // Leftover values start the picture again, but a picture without fields must end after one
    // pass, since it would never use a value up.
    std::vector<UsingValue> values;
    std::string want;
  } cases[] = {
      {"###% Unique ###### of ######", {50, 1200, 2400}, " 50% Unique   1200 of   2400"},
      {"###% Unique ###### of ######", {100, 7, 7}, "100% Unique      7 of      7"},
      {"\\      \\: Source documents ct: ####  Size in bytes: ###,###,###",
       {"13:05:09", 12, 1234567},
       "13:05:09: Source documents ct:   12  Size in bytes:   1,234,567"},
      {"###,###,###", {999}, "        999"},
      {"###,###,###", {1000}, "      1,000"},
      {"###,###,###", {123456789}, "123,456,789"},
      {"###,###,###", {1234567890LL}, "%1,234,567,890"},   // too wide: whole, with "%"
      {"##", {123}, "%123"},
      {"###", {-5}, " -5"},
      {"##", {-5}, "-5"},
      {"#", {-5}, "%-5"},
      {"####", {2.5}, "   3"},        // halves away from zero
      {"####", {-2.5}, "  -3"},
      {"####", {2.4}, "   2"},
      {"####", {-0.4}, "   0"},
      {"\\  \\", {"ABCDEFG"}, "ABCD"},   // text field cut
      {"[\\  \\]", {"AB"}, "[AB  ]"},    // text field padded
      {"\\\\", {"XYZ"}, "XY"},           // the narrowest text field
      {"a\\b", {}, "a\\b"},              // a lone backslash is literal
      {"## and ##", {1}, " 1 and "},     // values run out: stops before the field
      {"<##>", {1, 2}, "< 1>< 2>"},      // values left over: the picture again
      {"no fields", {1}, "no fields"},
      {"##,", {12}, "12,"},              // a trailing comma is literal
      {"Parsing ####   \\     \\", {3, "C:\\DOCS\\A.TXT"}, "Parsing    3   C:\\DOCS"},
      {"####", {"42abc"}, "  42"},       // text to a number field: its leading number
      {"\\   \\", {7}, "7    "},         // number to a text field: its digits
  };
  for (const auto& c : cases) EXPECT_EQ(FormatUsing(c.picture, c.values), c.want) << c.picture;
}

// Zones are 14 columns wide, and an item after the first starts at the next zone boundary. "DEBUG:
// 1 " has 10 characters, so 4 blanks follow.
TEST(PrintZonesTest, Table) {
  EXPECT_EQ(PrintZones({}), "");
  EXPECT_EQ(PrintZones({"A"}), "A");
  EXPECT_EQ(PrintZones({"A", "B"}), "A             B");
  EXPECT_EQ(PrintZones({"", "X"}), std::string(14, ' ') + "X");
  EXPECT_EQ(PrintZones({"DEBUG:  1 ", "/FDOCS"}), "DEBUG:  1     /FDOCS");
  // Text that exactly fills a zone is followed by a whole blank one, so items never touch: Y lands
  // at offset 28, not 14.
  EXPECT_EQ(PrintZones({std::string(14, 'x'), "Y"}), std::string(14, 'x') + std::string(14, ' ') + "Y");
  EXPECT_EQ(PrintZones({std::string(20, 'x'), ConsoleNumber(int64_t{3})}),
            std::string(20, 'x') + std::string(8, ' ') + " 3 ");
}

TEST(TimeOfDayTest, Form) {
  EXPECT_EQ(TimeOfDay(13, 5, 9), "13:05:09");
  EXPECT_EQ(TimeOfDay(0, 0, 0), "00:00:00");
  // Values out of range are not rejected; just the last two digits are kept, so 123 gives 23 and
  // 100 gives 00.
  EXPECT_EQ(TimeOfDay(123, 7, 100), "23:07:00");
}

// Reading stops at the first character that cannot continue a plain decimal number. There is no
// exponent form, so "1e3" is 1, and text without a digit is 0.
TEST(ReadNumberTest, Table) {
  const std::pair<std::string, double> cases[] = {
      {"2.5", 2.5}, {"  -3", -3}, {"+7x", 7}, {".5", 0.5}, {"12.", 12}, {"", 0},
      {"abc", 0},   {"-", 0},     {".", 0},   {"3,5", 3},  {"1e3", 1},  {"007", 7}};
  for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(ReadNumber(text), want) << text;
}

// Ties go to the even neighbour, unlike FormatUsing, which turns 2.5 into 3. Values beyond int are
// clamped to its limits, because converting such a double directly is undefined behaviour.
TEST(RoundHalfEvenTest, Table) {
  const std::pair<double, int> cases[] = {{2.5, 2},  {3.5, 4},   {-2.5, -2}, {-3.5, -4}, {2.4, 2},
                                          {2.6, 3},  {0.5, 0},   {1.5, 2},   {-0.4, 0},  {0, 0},
                                          {1e12, INT_MAX}, {-1e12, INT_MIN}};
  for (const auto& [x, want] : cases) EXPECT_EQ(RoundHalfEven(x), want) << x;
}

}  // namespace
}  // namespace lexi

// Code page 437 to and from UTF-8.
#include "common/text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace lexi {
namespace {

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::string cp437;
};

class Utf8ToCp437Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToCp437Test, GivesTheCodes) {
  EXPECT_EQ(Utf8ToCp437(GetParam().utf8), GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToCp437Test,
    ::testing::Values(
        Utf8Case{"Ascii", "notes/a.txt", "notes/a.txt"},
        Utf8Case{"Accented", "caf\xC3\xA9 \xC3\x84", "caf\x82 \x8E"},
        Utf8Case{"BoxAndShade", "\xE2\x95\x94\xE2\x96\x91", "\xC9\xB0"},
        Utf8Case{"NoForm", "\xE2\x82\xAC!", "?!"},
        Utf8Case{"LookAlikes", "\xCE\xB2\xCE\xBC\xE2\x84\xA6\xE2\x88\x88\xCF\x95\xE2\x88\x85",
                 "\xE1\xE6\xEA\xEE\xED\xED"},
        Utf8Case{"FourBytes", "\xF0\x9F\x98\x80x", "?x"},
        Utf8Case{"LoneContinuation", "a\x80" "b", "a?b"},
        Utf8Case{"CutShort", "a\xC3", "a?"},
        Utf8Case{"CutBeforeAscii", "\xE2\x95z", "??z"},
        Utf8Case{"Overlong", "\xC0\xAF\xE0\x80\xAF", "?????"},
        Utf8Case{"Latin1Byte", "\xE9t\xE9", "?t?"}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// The round trip can hold only if no two codes share a character. Code 0 is left out.
TEST(Cp437Test, EveryGlyphComesBack) {
  for (int c = 1; c < 256; ++c) {
    const std::string code(1, static_cast<char>(c));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(code)), code) << c;
  }
}

}  // namespace
}  // namespace lexi

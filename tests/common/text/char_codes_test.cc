// TranslateCodes: hex pairs, decimal codes and NULL.
#include "common/text/char_codes.h"

#include <gtest/gtest.h>

namespace lexi {
namespace {

TEST(TranslateCodesTest, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"&H3D", "="},
      {"\\061", "="},
      {"&H0C Hi", "\x0C" "Hi"},         // the blank ending a run is swallowed
      {"&H41 42", "A42"},
      {"A&H41B", "AAB"},                // B does not complete a pair
      {"&H0D0A", "\r\n"},
      {"&h0d&h0a", "\r\n"},
      {"&HZZ", "ZZ"},
      {"&H4", "4"},
      {"\\12X", "\\12X"},
      {"\\255", "\xFF"},
      {"\\000", std::string(1, '\0')},
      {"&H00", std::string(1, '\0')},
      {"NULL", ""},
      {"null", ""},
      {"&H4E&H55&H4C&H4C", ""},
      {"\\078ULL", ""},
      {"", ""},
      {";&H09", ";\t"},
      {"&Hff", "\xFF"},
      {"&", "&"},
      {"&X", "&X"},
      {"\\", "\\"},
      {"\\256", "\\256"},               // beyond a code: ordinary characters
      {"\\999", "\\999"},
      {"&H41\\066", "AB"},              // decimal inside a hex run keeps the run on
      {"&H41\\066" "43", "ABC"},
      {"&H41  B", "A B"},               // only the first blank is swallowed
      {"&H", ""},
      {"&H&H41", "A"},
      {"NULLS", "NULLS"},
      {"a b", "a b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(TranslateCodes(in), want) << in;
}

TEST(TranslateCodesTest, EveryCodeIsReachable) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int code = 0; code < 256; ++code) {
    std::string hex = "&H";
    hex += kHex[code / 16];
    hex += kHex[code % 16];
    EXPECT_EQ(TranslateCodes(hex), std::string(1, static_cast<char>(code))) << code;
    char decimal[8];
    std::snprintf(decimal, sizeof decimal, "\\%03d", code);
    EXPECT_EQ(TranslateCodes(decimal), std::string(1, static_cast<char>(code))) << code;
  }
}

}  // namespace
}  // namespace lexi

// RANDFILE names.
#include "common/fs/randfile.h"

#include <gtest/gtest.h>

namespace lexi {
namespace {

// The hour picks a letter from A; minute * 256 + second and then the hundredths follow in hex
// without leading zeros. So 12:01:00.10 gives M, 100 and A.
TEST(RandFileTest, NamesFromTimes) {
  const struct {
    int h, m, s, hh;
    const char* want;
  } cases[] = {
      {13, 5, 9, 42, "$N5092A."}, {0, 0, 0, 0, "$A00."},     {23, 59, 59, 99, "$X3B3B63."},
      {9, 0, 30, 5, "$J1E5."},    {12, 1, 0, 10, "$M100A."},
  };
  for (const auto& c : cases) EXPECT_EQ(RandFileName(c.h, c.m, c.s, c.hh), c.want);
}

TEST(RandFileTest, CurrentNameHasTheShape) {
  const std::string name = RANDFILE();
  // Shortest is "$A00.", longest "$X3B3B63."; a fatal check, since name[1] is read below.
  ASSERT_GE(name.size(), 5u);
  EXPECT_LE(name.size(), 9u);
  EXPECT_EQ(name.front(), '$');
  EXPECT_GE(name[1], 'A');
  EXPECT_LE(name[1], 'X');
  EXPECT_EQ(name.back(), '.');
  for (size_t i = 2; i + 1 < name.size(); ++i) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i])) || (name[i] >= 'A' && name[i] <= 'F'))
        << name;
  }
}

}  // namespace
}  // namespace lexi

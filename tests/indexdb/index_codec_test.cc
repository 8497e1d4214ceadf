// Index entry byte forms: the key forms byte for byte (they are the file format), memcmp order is
// the column value order, and an entry cut into its LMDB key and duplicate gives the row image
// back, whole or column by column; a float64 column through the store (the searcher's scores).
#include "indexdb/index_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "indexdb/coding.h"

#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

const Layout& MixedLayout() {
  static const Layout layout{{{"Score", ColumnType::kFloat64, 0},
                              {"Tag", ColumnType::kText, 3},
                              {"Small", ColumnType::kInt16, 0},
                              {"Big", ColumnType::kInt32, 0}}};
  return layout;
}

std::string MixedImage(double score, const char* tag, int16_t small, int32_t big) {
  std::string image(22, ' ');
  std::memcpy(image.data(), &score, 8);
  std::memcpy(image.data() + 8, tag, std::min<std::size_t>(3, std::strlen(tag)));
  std::memcpy(image.data() + 11, &small, 2);
  std::memcpy(image.data() + 13, &big, 4);
  return image.substr(0, 17);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// The forms written into every database file, and read back to the same value.
TEST(KeyFormTest, FormsAreTheFileFormatAndComeBack) {
  struct Int16Case {
    int16_t value;
    std::string form;
  };
  for (const Int16Case& c : {Int16Case{-32768, Bytes({0x00, 0x00})}, {-1, Bytes({0x7F, 0xFF})},
                             {0, Bytes({0x80, 0x00})}, {1, Bytes({0x80, 0x01})},
                             {32767, Bytes({0xFF, 0xFF})}}) {
    char form[2];
    PutKeyInt16(c.value, form);
    EXPECT_EQ(std::string(form, 2), c.form) << c.value;
    EXPECT_EQ(GetKeyInt16(form), c.value);
  }
  struct Int32Case {
    int32_t value;
    std::string form;
  };
  for (const Int32Case& c :
       {Int32Case{-2147483647 - 1, Bytes({0x00, 0x00, 0x00, 0x00})},
        {-1, Bytes({0x7F, 0xFF, 0xFF, 0xFF})}, {0, Bytes({0x80, 0x00, 0x00, 0x00})},
        {1, Bytes({0x80, 0x00, 0x00, 0x01})}, {70000, Bytes({0x80, 0x01, 0x11, 0x70})}}) {
    char form[4];
    PutKeyInt32(c.value, form);
    EXPECT_EQ(std::string(form, 4), c.form) << c.value;
    EXPECT_EQ(GetKeyInt32(form), c.value);
  }
  struct FloatCase {
    double value;
    std::string form;
  };
  for (const FloatCase& c :
       {FloatCase{-2.0, Bytes({0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {-0.0, Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {0.0, Bytes({0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {1.0, Bytes({0xBF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})}}) {
    char form[8];
    PutKeyFloat64(std::bit_cast<uint64_t>(c.value), form);
    EXPECT_EQ(std::string(form, 8), c.form) << c.value;
    EXPECT_EQ(GetKeyFloat64(form), std::bit_cast<uint64_t>(c.value));
  }
  char row[kRowNumberSize];
  PutRowNumber(0x01020304u, row);
  EXPECT_EQ(std::string(row, 4), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(GetRowNumber(row), 0x01020304u);
}

TEST(IndexCodecTest, KeysOrderLikeValuesAndRowsComeBackWhole) {
  ASSERT_EQ(MixedLayout().ImageSize(), 17u);
  const double scores[] = {-1e300, -2.5, -0.0, 0.0, 1e-300, 0.75, 3.0, 1e300};
  const int16_t smalls[] = {-32768, -2, -1, 0, 1, 2, 300, 32767};
  const int32_t bigs[] = {-2147483647 - 1, -70000, -1, 0, 1, 65536, 70000, 2147483647};
  struct Case {
    std::vector<int> columns;
    std::size_t prefix;  // bytes of the entry in the LMDB key
  };
  // Text keys whole; numbers by their top two bytes, so that an int32 and a float64 are cut in
  // two between the key and the duplicate.
  for (const Case& c : {Case{{0}, 2}, Case{{2}, 2}, Case{{3}, 2}, Case{{1, 3, 0}, 3}}) {
    IndexCodec codec(MixedLayout(), c.columns);
    EXPECT_EQ(codec.prefix_size(), c.prefix);
    EXPECT_EQ(codec.entry_size(), 17u + kRowNumberSize);
    std::vector<std::string> entries;
    for (int i = 0; i < 8; ++i) {
      std::string image = MixedImage(scores[i], i % 2 ? "AB" : "XYZ", smalls[i], bigs[i]);
      std::string entry = codec.Entry(image.data(), 5);
      EXPECT_EQ(codec.RowOf(entry.data()), 5u);
      // The two parts as the file holds them, apart in memory.
      const std::string prefix = entry.substr(0, codec.prefix_size());
      const std::string dup = entry.substr(codec.prefix_size());
      std::string back(17, '\0');
      codec.Assemble(prefix.data(), dup.data(), back.data());
      EXPECT_EQ(back, image) << "row " << i;
      for (int column = 0; column < 4; ++column) {
        std::string one(17, '*');
        codec.AssembleColumns(prefix.data(), dup.data(), uint64_t{1} << column, one.data());
        const std::size_t at = MixedLayout().Offset(static_cast<std::size_t>(column));
        const std::size_t size = MixedLayout().Offset(static_cast<std::size_t>(column) + 1) - at;
        EXPECT_EQ(one.substr(at, size), image.substr(at, size)) << "column " << column;
        EXPECT_EQ(one.substr(0, at) + one.substr(at + size), std::string(17 - size, '*'));
      }
      entries.push_back(entry);
    }
    if (c.columns.size() == 1) {
      EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    }
  }
}

TEST_F(StoreTest, Float64IndexOrdersScores) {
  TableStore store;
  int h = 0;
  ASSERT_TRUE(store.OpenTable(path_, "Wins", MixedLayout(), &h).ok());
  ASSERT_TRUE(store.CreateIndex(h, "ByScore", false, {"Score"}).ok());
  std::vector<double> scores{0.5, -3.25, 12.0, 0.0, -0.001, 7.5};
  for (double s : scores) {
    std::string image = MixedImage(s, "T", 0, 0);
    ASSERT_TRUE(store.InsertRow(h, image.data()).ok());
  }
  ASSERT_TRUE(store.SetIndex(h, "ByScore").ok());
  std::vector<double> back;
  ASSERT_TRUE(store.MoveLast(h).ok());  // highest score first, as the result list runs
  while (!store.AtBeginning(h)) {
    char image[17];
    ASSERT_TRUE(store.ReadRow(h, image).ok());
    double s;
    std::memcpy(&s, image, 8);
    back.push_back(s);
    ASSERT_TRUE(store.MovePrevious(h).ok());
  }
  std::sort(scores.rbegin(), scores.rend());
  EXPECT_EQ(back, scores);
}

}  // namespace
}  // namespace lexi

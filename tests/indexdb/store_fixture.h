// A temporary directory per test, store options that sort in it and inject the fixture's faults,
// and a small three-column table to store rows in.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "indexdb/store_options.h"
#include "indexdb/table_store.h"

namespace lexi {

struct SmallRow {
  std::string name;  // text(6)
  int16_t a = 0;
  int32_t b = 0;
};

inline const Layout& SmallLayout() {
  static const Layout layout{{{"Name", ColumnType::kText, 6},
                              {"A", ColumnType::kInt16, 0},
                              {"B", ColumnType::kInt32, 0}}};
  return layout;
}

inline std::string SmallImage(const SmallRow& row) {
  std::string image(12, ' ');
  std::memcpy(image.data(), row.name.data(), std::min<std::size_t>(6, row.name.size()));
  std::memcpy(image.data() + 6, &row.a, 2);
  std::memcpy(image.data() + 8, &row.b, 4);
  return image;
}

inline SmallRow SmallFromImage(const char* image) {
  SmallRow row;
  row.name.assign(image, 6);
  while (!row.name.empty() && row.name.back() == ' ') row.name.pop_back();
  std::memcpy(&row.a, image + 6, 2);
  std::memcpy(&row.b, image + 8, 4);
  return row;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/storetestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/T.ISF";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The default options, with the test's directory for sort runs and its fault injection.
  StoreOptions Options() {
    StoreOptions options;
    options.scratch_dir = dir_;
    options.faults = &faults_;
    return options;
  }

  int Open(TableStore& store, const std::string& table = "Small",
           OpenMode mode = OpenMode::kReadWrite) {
    int handle = 0;
    Status status = store.OpenTable(path_, table, SmallLayout(), &handle, mode);
    EXPECT_TRUE(status.ok()) << status.message();
    return handle;
  }
  void Insert(TableStore& store, int handle, const SmallRow& row) {
    std::string image = SmallImage(row);
    Status status = store.InsertRow(handle, image.data());
    ASSERT_TRUE(status.ok()) << status.message();
  }
  SmallRow Read(TableStore& store, int handle) {
    char image[12];
    Status status = store.ReadRow(handle, image);
    EXPECT_TRUE(status.ok()) << status.message();
    return SmallFromImage(image);
  }
  // Values of column B from the current position to the end, by MoveNext.
  std::vector<int32_t> RestB(TableStore& store, int handle) {
    std::vector<int32_t> out;
    while (!store.AtEnd(handle)) {
      out.push_back(Read(store, handle).b);
      EXPECT_TRUE(store.MoveNext(handle).ok());
    }
    return out;
  }
  std::vector<int32_t> AllB(TableStore& store, int handle) {
    EXPECT_TRUE(store.MoveFirst(handle).ok());
    return RestB(store, handle);
  }

  std::string dir_;
  std::string path_;
  StoreFaults faults_;
};

}  // namespace lexi

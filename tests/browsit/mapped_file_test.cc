// The mapped file: what it maps, and a file cut short under it.
#include "browsit/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace lexi {
namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/browsit_map_XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  std::string path_;
};

TEST_F(MappedFileTest, MapsTheBytesAndDropsPagesWithoutLosingThem) {
  // The size, 196611 bytes, is no whole number of pages, so the tail of a partly filled last page
  // is compared too, after its pages were dropped.
  const std::string bytes = std::string(3 * 65536, 'a') + "end";
  std::ofstream(path_, std::ios::binary) << bytes;
  MappedFile file;
  ASSERT_TRUE(file.Open(path_).ok());
  ASSERT_EQ(file.size(), bytes.size());
  file.DropPages(0, file.size());
  EXPECT_EQ(std::string(file.data(), file.size()), bytes);

  // Nothing may read the first mapping between this cut and the next Open.
  std::ofstream(path_, std::ios::binary | std::ios::trunc).flush();
  ASSERT_TRUE(file.Open(path_).ok());
  EXPECT_EQ(file.size(), 0u);
  EXPECT_NE(file.data(), nullptr);
}

TEST_F(MappedFileTest, AFileCutShortEndsTheProgramWithAMessage) {
  std::ofstream(path_, std::ios::binary) << std::string(3 * 65536, 'a');
  // The child reads byte 131072 of a file now 0 bytes long, which raises SIGBUS. Exit codes 2 and
  // 3 mean the setup failed, 4 that the read went through; volatile keeps the compiler from
  // dropping the read.
  EXPECT_EXIT(
      {
        MappedFile file;
        if (!file.Open(path_).ok()) ::_exit(2);
        if (::truncate(path_.c_str(), 0) != 0) ::_exit(3);
        volatile char c = file.data()[2 * 65536];
        (void)c;
        ::_exit(4);
      },
      ::testing::ExitedWithCode(1), "browsit: " + path_ + " was cut short while it was shown");
}

}  // namespace
}  // namespace lexi

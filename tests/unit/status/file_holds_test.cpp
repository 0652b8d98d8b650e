// file_holds: the in-place check the status memo relies on.
#include "platform/fs/file_holds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"
#include "unit/tools/tool_home.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

TEST(FileHolds, ExactlyTheseBytesInARegularFile) {
  test::TempDir tmp;
  const fs::path file = tmp / "settings.json";
  test::write_file(file, "{\"a\": 1}\n");
  EXPECT_TRUE(file_holds(file, "{\"a\": 1}\n"));
  EXPECT_FALSE(file_holds(file, "{\"a\": 2}\n"));
  EXPECT_FALSE(file_holds(file, "{\"a\": 1}"));
  EXPECT_FALSE(file_holds(file, "{\"a\": 1}\n\n"));
  EXPECT_FALSE(file_holds(file, ""));

  test::write_file(tmp / "empty", "");
  EXPECT_TRUE(file_holds(tmp / "empty", ""));
  EXPECT_FALSE(file_holds(tmp / "missing", ""));

  fs::create_symlink(file, tmp / "link");
  EXPECT_TRUE(file_holds(tmp / "link", "{\"a\": 1}\n"));
  fs::create_symlink(tmp / "gone", tmp / "dangling");
  EXPECT_FALSE(file_holds(tmp / "dangling", ""));

  fs::create_directories(tmp / "folder");
  EXPECT_FALSE(file_holds(tmp / "folder", ""));
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(file_holds(tmp / "fifo", ""));  // and does not wait for a writer
  EXPECT_FALSE(file_holds(fs::path(std::string("settings.json\0x", 15)), "{\"a\": 1}\n"));

  // A large file after a small one: the thread's buffer grows.
  const std::string big(300000, 'x');
  test::write_file(tmp / "big", big);
  EXPECT_TRUE(file_holds(tmp / "big", big));
  EXPECT_FALSE(file_holds(tmp / "big", big.substr(1) + "y"));
}

TEST(FileHolds, AFileTheUserCannotReadHoldsNothing) {
  test::TempDir tmp;
  const fs::path file = tmp / "settings.json";
  test::write_file(file, "x");
  fs::permissions(file, fs::perms::none);
  test::AsOrdinaryUser user(tmp);
  EXPECT_FALSE(file_holds(file, "x"));
}

}  // namespace
}  // namespace vc

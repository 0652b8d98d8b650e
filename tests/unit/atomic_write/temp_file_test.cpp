#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/engine/compare_and_write.hpp"
#include "file_checks.hpp"
#include "platform/fs/temp_file.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

bool six_letters_or_digits(const std::string& s) {
  if (s.size() != 6) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c)) return false;
  return true;
}

TEST(TempFile, NamedByPrefixAndSixRandomLettersOrDigitsWithMode0600) {
  test::TempDir tmp;
  auto first = TempFile::create(tmp.path(), kTempFilePrefix, 6);
  auto second = TempFile::create(tmp.path(), kTempFilePrefix, 6);
  ASSERT_TRUE(first && second);
  for (const TempFile* t : {&*first, &*second}) {
    const std::string name = t->path().filename().string();
    ASSERT_TRUE(name.starts_with(".desktop-")) << name;
    EXPECT_TRUE(six_letters_or_digits(name.substr(9))) << name;
    EXPECT_EQ(t->path().parent_path(), tmp.path());
    EXPECT_EQ(test::mode_of(t->path()), 0600u);
  }
  EXPECT_NE(first->path(), second->path());
}

TEST(TempFile, ANameThatExistsIsNeverReused) {
  test::TempDir tmp;
  write_file(tmp / ".desktop-AAAAAA", "someone else's");
  std::vector<std::string> names = {"AAAAAA", "AAAAAA", "BBBBBB"};
  std::size_t next = 0;
  auto t = TempFile::create(tmp.path(), ".desktop-", 6,
                            [&]() -> Expected<std::string, std::string> { return names.at(next++); });
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path(), tmp / ".desktop-BBBBBB");
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(read_file(tmp / ".desktop-AAAAAA"), "someone else's");
}

TEST(TempFile, GivesUpAfterTooManyClashes) {
  test::TempDir tmp;
  write_file(tmp / ".desktop-AAAAAA", "x");
  int drawn = 0;
  auto t = TempFile::create(tmp.path(), ".desktop-", 6, [&]() -> Expected<std::string, std::string> {
    ++drawn;
    return std::string("AAAAAA");
  });
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), std::errc::file_exists);
  EXPECT_EQ(drawn, TempFile::kMaxNameAttempts);
}

TEST(TempFile, RemovedUnlessRenamedIntoPlace) {
  test::TempDir tmp;
  fs::path dropped;
  {
    auto t = TempFile::create(tmp.path(), ".desktop-", 6);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->write_all("half"));
    dropped = t->path();
  }
  EXPECT_FALSE(fs::exists(dropped));

  {
    auto t = TempFile::create(tmp.path(), ".desktop-", 6);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->write_all("whole"));
    ASSERT_TRUE(t->sync());
    ASSERT_TRUE(t->close());
    ASSERT_TRUE(t->rename_over(tmp / "final"));
  }
  EXPECT_EQ(read_file(tmp / "final"), "whole");
  EXPECT_TRUE(test::temp_files(tmp.path()).empty());
}

TEST(TempFile, MissingFolderFails) {
  test::TempDir tmp;
  auto t = TempFile::create(tmp / "nope", ".desktop-", 6);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace vc

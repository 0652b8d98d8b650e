#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/engine/backup.hpp"
#include "record_checks.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::mode_of;
using test::outcome;
using test::read_file;

TEST(BackupName, ToolPositionAndRandomUuid) {
  const std::regex form("cd-2-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto name = backup_name("cd", 2);
    ASSERT_TRUE(name);
    EXPECT_TRUE(std::regex_match(*name, form)) << *name;
    seen.insert(*name);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_TRUE(backup_name("cc", 0)->starts_with("cc-0-"));
  EXPECT_TRUE(backup_name("wb", 11)->starts_with("wb-11-"));
}

TEST(MakeBackup, ExactBytesInAPrivateBackupsFolder) {
  test::TempDir tmp;
  const fs::path data = tmp / "Vellumcrest Desktop";
  const std::string bytes("\xef\xbb\xbf{\"a\":1}\r\n\0tail", 16);

  auto path = make_backup(data, "cx", 1, bytes);
  ASSERT_EQ(outcome(path), "ok");
  EXPECT_EQ(path->parent_path(), data / "backups");
  EXPECT_TRUE(path->filename().string().starts_with("cx-1-"));
  EXPECT_EQ(read_file(*path), bytes);
  EXPECT_EQ(mode_of(*path), 0600u);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "backups"), 0700u);
}

TEST(MakeBackup, FoldersAreMadePrivateAgainEachTime) {
  test::TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directories(data / "backups");
  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((data / "backups").c_str(), 0777), 0);

  auto first = make_backup(data, "cc", 0, "one");
  auto second = make_backup(data, "cc", 0, "two");
  ASSERT_EQ(outcome(first), "ok");
  ASSERT_EQ(outcome(second), "ok");
  EXPECT_NE(*first, *second);
  EXPECT_EQ(read_file(*first), "one");
  EXPECT_EQ(read_file(*second), "two");
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "backups"), 0700u);
}

TEST(MakeBackup, FolderThatCannotBePreparedIsNamed) {
  test::TempDir tmp;
  test::write_file(tmp / "data", "a file, not a folder");
  EXPECT_EQ(outcome(make_backup(tmp / "data", "cc", 0, "x")), error_text(FileErrorKind::io, tmp / "data" / "backups"));
}

TEST(MakeBackup, DataFolderWithANulByteNeverReachesAShorterPath) {
  test::TempDir tmp;
  const fs::path dir = (tmp / "data").string() + std::string("\0x", 2);
  EXPECT_EQ(outcome(make_backup(dir, "cc", 0, "x")).substr(0, 3), "io ");
  EXPECT_FALSE(fs::exists(tmp / "data"));
}

TEST(MakeBackup, FolderModeThatCannotBeSetFailsWithPermission) {
  test::TempDir tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  const fs::path data = tmp / "data";
  fs::create_directories(data / "backups");
  test::give_to_nobody(data);
  ASSERT_EQ(::chown((data / "backups").c_str(), 0, 0), 0);  // root's: nobody cannot chmod it
  ASSERT_EQ(::chmod((data / "backups").c_str(), 0777), 0);

  EXPECT_EQ(test::run_unprivileged([&] { return outcome(make_backup(data, "cc", 0, "x")); }),
            error_text(FileErrorKind::permission, data / "backups"));
  EXPECT_TRUE(fs::is_empty(data / "backups"));
}

}  // namespace
}  // namespace vc

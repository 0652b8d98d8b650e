#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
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

// A record names a backup by a path, and the record is a file anyone can edit. Only a
// backup of ours is ever read or removed for it: the name of a backup of the record's
// tool, looked up in our backups folder whatever folder the path gives, and there a
// private file of this user with one name. Anything else reads as a damaged record and
// stays where it is.
TEST(RecordedBackup, OnlyAPrivateFileOfOursInOurBackupsFolder) {
  struct Case {
    const char* name;
    // Lays out what the case needs and gives the path the record names.
    std::function<fs::path(const fs::path& tmp, const fs::path& ours, const std::string& fresh)> arrange;
    std::string read;  // "bytes: ...", "none" or "record"
    bool removed;      // remove_backup takes the file of that name in our folder
  };
  const auto mine = [](const fs::path& p, const std::string& bytes, unsigned mode) {
    test::write_file(p, bytes);
    EXPECT_EQ(::chmod(p.c_str(), mode), 0);
    return p;
  };
  // The user's thesis, reached from our folder under a backup's name.
  enum class Name { link, hard_link };
  const auto thesis_in_ours = [&](Name name) {
    return [&mine, name](const fs::path& tmp, const fs::path& ours, const std::string& fresh) {
      const fs::path thesis = mine(tmp / "Documents/thesis.txt", "thesis", 0600);
      fs::create_directories(ours);
      if (name == Name::link) fs::create_symlink(thesis, ours / fresh);
      else fs::create_hard_link(thesis, ours / fresh);
      return ours / fresh;
    };
  };
  const std::vector<Case> cases = {
      {"a backup we made",
       [](const fs::path& tmp, const fs::path&, const std::string&) { return *make_backup(tmp / "data", "cc", 0, "old"); },
       "bytes: old", true},
      {"gone", [](const fs::path&, const fs::path& ours, const std::string& fresh) { return ours / fresh; }, "none", false},
      {"a file of the user's named like no backup",
       [&](const fs::path& tmp, const fs::path&, const std::string&) { return mine(tmp / "Documents/thesis.txt", "thesis", 0600); },
       "record", false},
      {"a file outside named like a backup: never read, ours of that name is looked for",
       [&](const fs::path& tmp, const fs::path&, const std::string& fresh) { return mine(tmp / "Documents" / fresh, "thesis", 0600); },
       "none", false},
      {"left by the data folder at another path: ours of that name",
       [&](const fs::path& tmp, const fs::path& ours, const std::string& fresh) {
         mine(ours / fresh, "old", 0600);
         return tmp / "old data/backups" / fresh;
       },
       "bytes: old", true},
      {"another tool's backup",
       [&](const fs::path&, const fs::path& ours, const std::string& fresh) { return mine(ours / ("cx" + fresh.substr(2)), "old", 0600); },
       "record", false},
      {"a link to the user's file", thesis_in_ours(Name::link), "record", false},
      {"a second name of the user's file", thesis_in_ours(Name::hard_link), "record", false},
      {"readable by others", [&](const fs::path&, const fs::path& ours, const std::string& fresh) { return mine(ours / fresh, "old", 0644); },
       "record", false},
      {"a folder",
       [](const fs::path&, const fs::path& ours, const std::string& fresh) {
         fs::create_directories(ours / fresh);
         return ours / fresh;
       },
       "record", false},
      {"a name that climbs out", [](const fs::path& tmp, const fs::path&, const std::string&) { return tmp / "data/backups/.."; },
       "record", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    const fs::path ours = tmp / "data/backups";
    const std::string fresh = *backup_name("cc", 0);
    const fs::path recorded = c.arrange(tmp.path(), ours, fresh);
    const fs::path in_ours = ours / recorded.filename();
    std::error_code ec;
    const bool was_there = fs::exists(fs::symlink_status(in_ours, ec));

    auto read = read_backup(tmp / "data", "cc", recorded);
    const std::string got = !read ? outcome(read) : *read ? "bytes: " + **read : "none";
    EXPECT_EQ(got, c.read);

    remove_backup(tmp / "data", "cc", recorded);
    EXPECT_EQ(fs::exists(fs::symlink_status(in_ours, ec)), was_there && !c.removed);
    if (fs::exists(tmp / "Documents/thesis.txt")) {
      EXPECT_EQ(read_file(tmp / "Documents/thesis.txt"), "thesis");
    }
    if (recorded.parent_path() == tmp / "Documents") {
      EXPECT_TRUE(fs::exists(recorded));
    }
  }
}

}  // namespace
}  // namespace vc

// Every case runs as nobody in a forked child (see run_unprivileged): as root the
// system would grant what these cases must see refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/engine/compare_and_write.hpp"
#include "core/engine/planned_write.hpp"
#include "core/engine/read_text_file.hpp"
#include "file_checks.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::outcome;
using test::read_file;
using test::run_unprivileged;
using test::temp_files;
using test::write_file;

class AsNobody : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test folder itself must be reachable by nobody.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  }
  fs::path at(const std::string& name) const { return tmp.path() / name; }
  static void set_mode(const fs::path& p, unsigned mode) { ASSERT_EQ(::chmod(p.c_str(), mode), 0); }

  test::TempDir tmp;
};

TEST_F(AsNobody, DroppingRootReallyTakesEffect) {
  write_file(at("root-only"), "secret");
  set_mode(at("root-only"), 0600);
  EXPECT_EQ(run_unprivileged([&] { return outcome(read_text_file(at("root-only"))); }),
            error_text(FileErrorKind::permission, at("root-only")));
}

TEST_F(AsNobody, FolderWithoutWritePermissionRefusesTheTemporaryFile) {
  fs::create_directories(at("locked"));
  write_file(at("locked/settings.json"), "old");
  test::give_to_nobody(at("locked"));
  set_mode(at("locked"), 0555);

  const fs::path file = at("locked/settings.json");
  EXPECT_EQ(run_unprivileged([&] { return outcome(compare_and_write(file, "old", "new")); }),
            error_text(FileErrorKind::permission, file));
  EXPECT_EQ(read_file(file), "old");
  EXPECT_TRUE(temp_files(at("locked")).empty());
}

TEST_F(AsNobody, MissingParentUnderALockedFolderCannotBeCreated) {
  fs::create_directories(at("locked"));
  test::give_to_nobody(at("locked"));
  set_mode(at("locked"), 0555);

  const fs::path file = at("locked/new/deeper/settings.json");
  EXPECT_EQ(run_unprivileged([&] { return outcome(compare_and_write(file, std::nullopt, "x")); }),
            error_text(FileErrorKind::permission, file));
  EXPECT_FALSE(fs::exists(at("locked/new")));
}

TEST_F(AsNobody, UnreadableTargetFailsAtTheCompareNamingTheResolvedFileAndCleansUp) {
  fs::create_directories(at("cfg"));
  write_file(at("cfg/settings.json"), "old");
  fs::create_symlink(at("cfg/settings.json"), at("link.json"));
  test::give_to_nobody(at("cfg"));
  set_mode(at("cfg/settings.json"), 0200);  // writable, not readable

  EXPECT_EQ(run_unprivileged([&] { return outcome(compare_and_write(at("link.json"), "old", "new")); }),
            error_text(FileErrorKind::permission, at("cfg/settings.json")));
  EXPECT_EQ(read_file(at("cfg/settings.json")), "old");
  EXPECT_TRUE(temp_files(at("cfg")).empty());
}

TEST_F(AsNobody, RenameRefusedInAStickyFolderLeavesTargetAndNoTemporaryFile) {
  // Anyone may create files in a sticky folder, but only the owner may replace theirs.
  fs::create_directories(at("shared"));
  set_mode(at("shared"), 01777);
  write_file(at("shared/settings.json"), "root's");
  set_mode(at("shared/settings.json"), 0666);

  const fs::path file = at("shared/settings.json");
  EXPECT_EQ(run_unprivileged([&] { return outcome(compare_and_write(file, "root's", "nobody's")); }),
            error_text(FileErrorKind::permission, file));
  EXPECT_EQ(read_file(file), "root's");
  EXPECT_TRUE(temp_files(at("shared")).empty());
}

TEST_F(AsNobody, DeleteRefusedInAStickyFolderKeepsTheFile) {
  fs::create_directories(at("shared"));
  set_mode(at("shared"), 01777);
  write_file(at("shared/settings.json"), "root's");
  set_mode(at("shared/settings.json"), 0666);

  const fs::path file = at("shared/settings.json");
  EXPECT_EQ(run_unprivileged([&] { return outcome(delete_if_unchanged(file, "root's")); }),
            error_text(FileErrorKind::permission, file));
  EXPECT_EQ(read_file(file), "root's");
}

TEST_F(AsNobody, UnreadableFileFailsTheDeleteWithPermission) {
  fs::create_directories(at("cfg"));
  write_file(at("cfg/a"), "x");
  test::give_to_nobody(at("cfg"));
  set_mode(at("cfg/a"), 0000);
  EXPECT_EQ(run_unprivileged([&] { return outcome(delete_if_unchanged(at("cfg/a"), "x")); }),
            error_text(FileErrorKind::permission, at("cfg/a")));
  EXPECT_TRUE(fs::exists(at("cfg/a")));
}

TEST_F(AsNobody, PlannedWritesUndoWhenALaterFileIsRefused) {
  fs::create_directories(at("mine"));
  fs::create_directories(at("locked"));
  write_file(at("mine/a.json"), "a0");
  write_file(at("locked/b.json"), "b0");
  test::give_to_nobody(at("mine"));
  test::give_to_nobody(at("locked"));
  set_mode(at("locked"), 0555);

  const std::vector<PlannedWrite> writes = {
      {at("mine/new.json"), std::nullopt, "n"},
      {at("mine/a.json"), "a0", "a1"},
      {at("locked/b.json"), "b0", "b1"},
  };
  EXPECT_EQ(run_unprivileged([&] { return outcome(write_planned_files(writes)); }),
            error_text(FileErrorKind::permission, at("locked/b.json")));
  EXPECT_FALSE(fs::exists(at("mine/new.json")));
  EXPECT_EQ(read_file(at("mine/a.json")), "a0");
  EXPECT_EQ(read_file(at("locked/b.json")), "b0");
  EXPECT_TRUE(temp_files(at("mine")).empty());
  EXPECT_TRUE(temp_files(at("locked")).empty());
}

}  // namespace
}  // namespace vc

// What a killed install leaves beside the installed folder is removed at the next start:
// folders of exactly the installer's two sibling names, owned by this user, and nothing
// else: no other name, no file, no link (nor what it points at), no folder of another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/updater/install_archive.hpp"
#include "support/folder_snapshot.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::write_file;

class InstallLeftovers : public testing::Test {
 protected:
  InstallLeftovers() {
    write_file(installed() / "vellumcrest-desktop", "#!/bin/sh\n");
    write_file(installed() / kInstallManifest, ".vellumcrest-install\nvellumcrest-desktop\n");
  }
  fs::path apps() const { return dir_ / "apps"; }
  fs::path installed() const { return apps() / "Vellumcrest"; }
  fs::path executable() const { return installed() / "vellumcrest-desktop"; }

  // A folder beside the installed one, with something in it.
  fs::path sibling(const std::string& name) {
    write_file(apps() / name / "vellumcrest-desktop", "part of a version");
    return apps() / name;
  }

  test::TempDir dir_;
};

TEST_F(InstallLeftovers, OnlyTheInstallersOwnSiblingFoldersGo) {
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".Vellumcrest.update-Ab3xY9", true},
      {".Vellumcrest.old-000000", true},
      {".Vellumcrest.update-zzzzzz", true},
      {".Vellumcrest.update-Ab3xY", false},    // five characters
      {".Vellumcrest.update-Ab3xY9Z", false},  // seven
      {".Vellumcrest.update-Ab3_Y9", false},   // not a letter or digit
      {".Vellumcrest.update-", false},
      {".Vellumcrest.older-Ab3xY9", false},
      {".Vellumcrest.update.Ab3xY9", false},
      {"Vellumcrest.update-Ab3xY9", false},    // no leading dot
      {".vellumcrest.update-Ab3xY9", false},   // another folder's name
      {".Vellumcrest2.update-Ab3xY9", false},
      {".Other.old-Ab3xY9", false},
      {"Other", false},
  };
  for (const auto& c : cases) sibling(c.name);
  const auto installed_before = test::folder_snapshot(installed());

  EXPECT_TRUE(remove_install_leftovers(executable()).empty());
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(apps() / c.name), c.removed) << c.name;
  EXPECT_EQ(test::folder_snapshot(installed()), installed_before);
}

TEST_F(InstallLeftovers, NoFileNoLinkAndNoFolderOfAnotherUser) {
  const fs::path outside = dir_ / "outside";
  write_file(outside / "keep.txt", "the user's");
  write_file(apps() / ".Vellumcrest.update-File01", "a file of that name");
  fs::create_directory_symlink(outside, apps() / ".Vellumcrest.old-Link01");
  const fs::path foreign = sibling(".Vellumcrest.update-Other1");
  test::give_to_nobody(foreign);
  struct stat st{};
  ASSERT_EQ(::lstat(foreign.c_str(), &st), 0);
  const bool other_owner = st.st_uid != ::geteuid();

  EXPECT_TRUE(remove_install_leftovers(executable()).empty());
  EXPECT_TRUE(fs::is_regular_file(apps() / ".Vellumcrest.update-File01"));
  EXPECT_TRUE(fs::is_symlink(apps() / ".Vellumcrest.old-Link01"));
  EXPECT_EQ(test::read_file(outside / "keep.txt"), "the user's");
  if (other_owner) {
    EXPECT_TRUE(fs::exists(foreign / "vellumcrest-desktop"));
  }
}

// Beside a folder that is no installed folder nothing is touched, whatever its names.
TEST_F(InstallLeftovers, NothingBesideAFolderThatIsNoInstallation) {
  fs::remove(installed() / kInstallManifest);
  const fs::path left = sibling(".Vellumcrest.update-Ab3xY9");
  EXPECT_TRUE(remove_install_leftovers(executable()).empty());
  EXPECT_TRUE(fs::exists(left / "vellumcrest-desktop"));
  EXPECT_TRUE(remove_install_leftovers("").empty());
}

}  // namespace
}  // namespace vc

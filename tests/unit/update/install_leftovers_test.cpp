// What a killed install leaves beside the installed folder is removed at the next start,
// and only what is provably the install's: a folder it noted in the data folder before
// making it (known by the identity noted), or one of its two sibling names that holds the
// install manifest. Nothing else goes: not the user's folders of look-alike names, no
// file, no link (nor what it points at), no folder of another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/updater/install_leftovers.hpp"
#include "platform/updater/installed_folder.hpp"
#include "platform/updater/sibling_notes.hpp"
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
  fs::path notes() const { return dir_ / "data/update-folders"; }

  // A version left beside the installed one, whole or in part.
  fs::path sibling(const std::string& name, bool with_manifest = true) {
    write_file(apps() / name / "vellumcrest-desktop", "part of a version");
    if (with_manifest) write_file(apps() / name / kInstallManifest, ".vellumcrest-install\nvellumcrest-desktop\n");
    return apps() / name;
  }

  static NotedFolder identity_of(const fs::path& folder) {
    struct stat st {};
    EXPECT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    return {folder, st.st_dev, st.st_ino};
  }

  std::vector<fs::path> sweep() { return remove_install_leftovers(executable(), sibling_notes_file(dir_ / "data")); }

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
      {".Vellumcrestab.old-Ab3xY9", false},    // as long as an update sibling's name
      {".Other.old-Ab3xY9", false},
      {"Other", false},
  };
  for (const auto& c : cases) sibling(c.name);
  const auto installed_before = test::folder_snapshot(installed());

  EXPECT_TRUE(sweep().empty());
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(apps() / c.name), c.removed) << c.name;
  EXPECT_EQ(test::folder_snapshot(installed()), installed_before);
}

// Folders of the user's own that merely fit the names (no manifest, never noted) stay
// with everything in them.
TEST_F(InstallLeftovers, TheUsersLookAlikeFoldersStay) {
  write_file(apps() / ".Vellumcrest.update-Notes1/todo.txt", "the user's notes");
  write_file(apps() / ".Vellumcrest.old-2024ab/photos/a.jpg", "the user's photo");
  fs::create_directories(apps() / ".Vellumcrest.update-Empty1");
  const auto before = test::folder_snapshot(apps());
  EXPECT_TRUE(sweep().empty());
  EXPECT_EQ(test::folder_snapshot(apps()), before);
}

// The notes of a killed install: a folder noted with its identity goes whatever it holds
// (an unpacking cut short holds no manifest yet); one noted only before it was made goes
// when still empty. A folder that is another than the one noted, or that took a noted
// name the install never made, is the user's. A note never names the installed folder, a
// folder of another name or anything but a folder. Every note is dropped after.
TEST_F(InstallLeftovers, NotedFoldersGoByTheIdentityNoted) {
  struct Case {
    const char* name;
    std::function<std::vector<NotedFolder>(const fs::path&)> lay;  // lays out the folder, answers its notes
    bool removed;
  };
  const std::vector<Case> cases = {
      {"an unpacking cut short",
       [&](const fs::path& p) {
         write_file(p / "resources/page.dat", "half");
         return std::vector<NotedFolder>{{p, 0, 0}, identity_of(p)};
       },
       true},
      {"made but killed before its identity was noted",
       [&](const fs::path& p) {
         fs::create_directories(p);
         return std::vector<NotedFolder>{{p, 0, 0}};
       },
       true},
      {"the old version moved there by the swap",
       [&](const fs::path& p) {
         sibling(p.filename());
         return std::vector<NotedFolder>{{p, 0, 0}, {p, 1, 1}};
       },
       true},
      {"killed between note and folder; the user made one there later",
       [&](const fs::path& p) {
         write_file(p / "mine.txt", "the user's");
         return std::vector<NotedFolder>{{p, 0, 0}};
       },
       false},
      {"another folder than the one noted",
       [&](const fs::path& p) {
         write_file(p / "mine.txt", "the user's");
         NotedFolder other = identity_of(p);
         other.ino += 1;
         return std::vector<NotedFolder>{other};
       },
       false},
      {"a noted name that is a file",
       [&](const fs::path& p) {
         write_file(p, "the user's");
         return std::vector<NotedFolder>{{p, 0, 0}};
       },
       false},
      {"never made", [&](const fs::path& p) { return std::vector<NotedFolder>{{p, 0, 0}}; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = apps() / ".Vellumcrest.update-Case01";
    fs::remove_all(p);
    ASSERT_TRUE(write_sibling_notes(notes(), c.lay(p)));
    const bool existed = fs::exists(fs::symlink_status(p));
    const auto before = existed ? test::folder_snapshot(apps()) : std::map<std::string, std::string>{};

    EXPECT_TRUE(sweep().empty());
    if (c.removed) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(p)));
    } else if (existed) {
      EXPECT_EQ(test::folder_snapshot(apps()), before);
    }
    EXPECT_TRUE(fs::exists(installed() / kInstallManifest));
    EXPECT_FALSE(fs::exists(notes()));
  }

  // Noted folders a sweep must not reach for, with the identity they have now.
  write_file(dir_ / "home/keep.txt", "the user's");
  const fs::path other_name = apps() / "Documents";
  write_file(other_name / "keep.txt", "the user's");
  ASSERT_TRUE(write_sibling_notes(notes(), {identity_of(installed()), identity_of(dir_ / "home"),
                                            identity_of(other_name)}));
  const auto apps_before = test::folder_snapshot(apps());
  const auto home_before = test::folder_snapshot(dir_ / "home");
  EXPECT_TRUE(sweep().empty());
  EXPECT_EQ(test::folder_snapshot(apps()), apps_before);
  EXPECT_EQ(test::folder_snapshot(dir_ / "home"), home_before);
  EXPECT_FALSE(fs::exists(notes()));
}

TEST_F(InstallLeftovers, NoFileNoLinkAndNoFolderOfAnotherUser) {
  const fs::path outside = dir_ / "outside";
  write_file(outside / "keep.txt", "the user's");
  write_file(outside / kInstallManifest, "vellumcrest-desktop\n");
  write_file(apps() / ".Vellumcrest.update-File01", "a file of that name");
  fs::create_directory_symlink(outside, apps() / ".Vellumcrest.old-Link01");
  const fs::path foreign = sibling(".Vellumcrest.update-Other1");
  test::give_to_nobody(foreign);
  struct stat st{};
  ASSERT_EQ(::lstat(foreign.c_str(), &st), 0);
  const bool other_owner = st.st_uid != ::geteuid();
  ASSERT_TRUE(write_sibling_notes(notes(), {identity_of(foreign), {apps() / ".Vellumcrest.old-Link01", 0, 0}}));

  EXPECT_TRUE(sweep().empty());
  EXPECT_TRUE(fs::is_regular_file(apps() / ".Vellumcrest.update-File01"));
  EXPECT_TRUE(fs::is_symlink(apps() / ".Vellumcrest.old-Link01"));
  EXPECT_EQ(test::read_file(outside / "keep.txt"), "the user's");
  if (other_owner) {
    EXPECT_TRUE(fs::exists(foreign / "vellumcrest-desktop"));
  }
}

// Beside a folder that is no installed folder nothing is touched by name, whatever its
// names; what was noted is still known.
TEST_F(InstallLeftovers, NothingBesideAFolderThatIsNoInstallation) {
  fs::remove(installed() / kInstallManifest);
  const fs::path left = sibling(".Vellumcrest.update-Ab3xY9");
  EXPECT_TRUE(sweep().empty());
  EXPECT_TRUE(fs::exists(left / "vellumcrest-desktop"));
  EXPECT_TRUE(remove_install_leftovers("", "").empty());

  ASSERT_TRUE(write_sibling_notes(notes(), {identity_of(left)}));
  EXPECT_TRUE(sweep().empty());
  EXPECT_FALSE(fs::exists(left));
}

// A kill while the notes were written leaves their temporary file; it goes too, and
// nothing else in the data folder does.
TEST_F(InstallLeftovers, ANotesTemporaryFileGoes) {
  write_file(dir_ / "data/.update-folders-Ab3xY9", "half a note");
  write_file(dir_ / "data/.update-folders-mine", "the user's");
  write_file(dir_ / "data/install-id", "0a0b0c0d-0000-4000-8000-000000000000");
  sweep();
  EXPECT_FALSE(fs::exists(dir_ / "data/.update-folders-Ab3xY9"));
  EXPECT_TRUE(fs::exists(dir_ / "data/.update-folders-mine"));
  EXPECT_TRUE(fs::exists(dir_ / "data/install-id"));
}

}  // namespace
}  // namespace vc

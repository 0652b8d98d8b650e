// Whether an update may replace the installed folder, asked as the user who runs the
// application: every case runs in a forked child as nobody when the tests run as root
// (run_unprivileged), since root would be granted what these cases must see refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/updater/installed_folder.hpp"
#include "support/signed_archive.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::write_file;

class InstalledFolderCheck : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0); }
  void TearDown() override { clear(); }

  // Read-only folders of a case are made writable again, so that they can go.
  void clear() {
    std::error_code ec;
    if (!fs::exists(apps(), ec)) return;
    ::chmod(apps().c_str(), 0755);
    for (auto it = fs::recursive_directory_iterator(apps(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    fs::remove_all(apps(), ec);
  }

  fs::path apps() const { return dir_ / "apps"; }
  fs::path installed() const { return apps() / "Vellumcrest"; }

  // A release as installed, all of it the user's.
  void lay_out() {
    clear();
    write_file(installed() / "vellumcrest-desktop", "#!/bin/sh\n");
    ::chmod((installed() / "vellumcrest-desktop").c_str(), 0755);
    write_file(installed() / "resources/page.dat", "page");
    test::write_install_manifest(installed());
    test::give_to_nobody(apps());
  }

  // "ok: <the unlisted entries>" or "refused: <why>".
  std::string inspect() const {
    const fs::path executable = installed() / "vellumcrest-desktop";
    return test::run_unprivileged([&] {
      auto folder = inspect_installed_folder(executable);
      if (!folder) return "refused: " + folder.error();
      std::string out = "ok:";
      for (const auto& e : folder->unlisted) out += " " + e.relative;
      return out;
    });
  }

  test::TempDir dir_;
};

TEST_F(InstalledFolderCheck, AReleaseAsInstalledMayBeReplaced) {
  lay_out();
  EXPECT_EQ(inspect(), "ok:");
}

TEST_F(InstalledFolderCheck, WhatAnUpdateCouldNotReplaceWholeIsRefused) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string refusal;
    bool needs_root;  // only root can give a file to another user or group
  };
  const std::vector<Case> cases = {
      {"no install manifest", [&] { fs::remove(installed() / kInstallManifest); }, "not an installed folder", false},
      {"the installed folder read-only", [&] { ::chmod(installed().c_str(), 0555); },
       "the installed folder cannot be emptied", false},
      {"a folder in it read-only", [&] { ::chmod((installed() / "resources").c_str(), 0555); },
       "cannot be emptied: resources", false},
      {"its parent read-only", [&] { ::chmod(apps().c_str(), 0555); }, "make a folder beside", false},
      {"a FIFO in it", [&] { ::mkfifo((installed() / "resources/pipe").c_str(), 0600); },
       "neither a file, a folder nor a link: resources/pipe", false},
      {"the installed folder of another user", [&] { (void)::lchown(installed().c_str(), 0, 0); },
       "the installed folder belongs to another user", true},
      {"a file of another user in it",
       [&] {
         write_file(installed() / "resources/theirs.dat", "theirs");
         (void)::lchown((installed() / "resources/theirs.dat").c_str(), 0, 0);
       },
       "belongs to another user: resources/theirs.dat", true},
      {"a group the user is not in", [&] { (void)::lchown(installed().c_str(), test::kNobodyUid, 0); },
       "cannot be given the group", true},
  };
  for (const auto& c : cases) {
    if (c.needs_root && !root) continue;
    lay_out();
    c.change();
    if (!c.needs_root) test::give_to_nobody(apps());
    const std::string answer = inspect();
    EXPECT_TRUE(answer.starts_with("refused: ") && answer.find(c.refusal) != std::string::npos)
        << c.name << ": " << answer;
  }
}

// The entries the manifest does not list are the user's, parents before what they hold;
// a folder of the release (one with a listed file below it) is not, though what the user
// put in it is.
TEST_F(InstalledFolderCheck, TheUsersOwnEntriesAreThoseTheManifestDoesNotList) {
  lay_out();
  write_file(installed() / "NOTES.txt", "mine");
  write_file(installed() / "plugins/mine.js", "mine");
  write_file(installed() / "plugins/sub/x.js", "mine");
  write_file(installed() / "resources/mine.css", "mine");
  fs::create_directories(installed() / "empty");
  fs::create_symlink("NOTES.txt", installed() / "link");
  test::give_to_nobody(apps());
  EXPECT_EQ(inspect(), "ok: NOTES.txt empty link plugins plugins/mine.js plugins/sub plugins/sub/x.js resources/mine.css");
}

}  // namespace
}  // namespace vc

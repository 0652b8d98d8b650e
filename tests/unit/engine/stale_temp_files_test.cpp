// The sweep of temporary files a killed run left: only files that can be nothing but
// ours (named exactly as ours, mark included, regular, of this user, mode 0600), never a
// user's file.
#include "core/engine/stale_temp_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/engine/compare_and_write.hpp"
#include "platform/crypto/crypto.hpp"
#include "support/file_checks.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

enum class Make { file, folder, link_to_file, link_to_nowhere, hard_link, fifo };

// Our name for six random characters: the prefix, the six, a dot and their mark (eight
// hex digits of SHA-256 over a text of ours and the six).
std::string ours(const std::string& random_part) {
  return ".desktop-" + random_part + "." + sha256_hex("vellumcrest temporary file " + random_part).substr(0, 8);
}

struct SweepCase {
  std::string name;
  Make make;
  unsigned mode;    // of a file, folder or FIFO
  bool other_user;  // handed to nobody (only when the tests run as root)
  bool removed;
};

void make_entry(const fs::path& folder, const SweepCase& c) {
  const fs::path p = folder / c.name;
  switch (c.make) {
    case Make::file: test::write_file(p, "key=vc-left-behind"); break;
    case Make::folder: fs::create_directory(p); break;
    case Make::link_to_file: fs::create_symlink(folder / "auth.json", p); break;
    case Make::link_to_nowhere: fs::create_symlink(folder / "gone.json", p); break;
    case Make::hard_link: fs::create_hard_link(folder / "token.txt", p); break;
    case Make::fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); break;
  }
  if (c.make == Make::file || c.make == Make::folder || c.make == Make::fifo) {
    ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
  }
  if (c.other_user) test::give_to_nobody(p);
}

TEST(StaleTempFiles, OnlyOurOwnLeftoversGo) {
  const bool root = ::geteuid() == 0;
  const std::vector<SweepCase> cases = {
      // Names as this build and later ones make them.
      {".desktop-aB3xY9.47000e37", Make::file, 0600, false, true},
      {".desktop-000000.a67fb3cc", Make::file, 0600, false, true},
      {ours("zZ9aA0"), Make::file, 0600, false, true},
      // Not our name: the user's copies and notes look like ours but carry no mark, and
      // neither does the six-character form of earlier builds.
      {".desktop-backup", Make::file, 0600, false, false},
      {".desktop-notes1", Make::file, 0600, false, false},
      {".desktop-aB3xY9", Make::file, 0600, false, false},
      {".desktop-aB3xY9.00000000", Make::file, 0600, false, false},
      {".desktop-aB3xY9.47000E37", Make::file, 0600, false, false},
      {".desktop-aB3xY9-47000e37", Make::file, 0600, false, false},
      {".desktop-aB3xY9.47000e3", Make::file, 0600, false, false},
      {".desktop-aB3xY9.47000e37.bak", Make::file, 0600, false, false},
      {".desktop-000000.47000e37", Make::file, 0600, false, false},
      {ours("aB3xY") + "9", Make::file, 0600, false, false},
      {ours("aB3_Y9"), Make::file, 0600, false, false},
      {ours("aB3\xc3\xa9Y"), Make::file, 0600, false, false},
      {".Desktop-aB3xY9.47000e37", Make::file, 0600, false, false},
      {"desktop-aB3xY9.47000e37", Make::file, 0600, false, false},
      {"notes.json", Make::file, 0600, false, false},
      // Our name, but not what compare_and_write creates: the user's.
      {ours("Mode44"), Make::file, 0644, false, false},
      {ours("Mode00"), Make::file, 0400, false, false},
      {ours("Mode66"), Make::file, 0660, false, false},
      {ours("Setuid"), Make::file, 04600, false, false},
      {ours("Folder"), Make::folder, 0700, false, false},
      {ours("Emptyd"), Make::folder, 0600, false, false},
      {ours("Link00"), Make::link_to_file, 0, false, false},
      {ours("Link01"), Make::link_to_nowhere, 0, false, false},
      {ours("Hard00"), Make::hard_link, 0, false, false},
      {ours("Fifo00"), Make::fifo, 0600, false, false},
      {ours("Nobody"), Make::file, 0600, true, !root},
  };
  test::TempDir dir;
  const fs::path folder = dir / "tool";
  test::write_file(folder / "settings.json", "{\"mine\": true}\n");
  // The user's private file, mode and owner just like a leftover: only its name differs,
  // so a sweep that followed a link or went by the file rather than the name would take it.
  test::write_file(folder / "auth.json", "{\"token\": \"the user's\"}\n");
  ASSERT_EQ(::chmod((folder / "auth.json").c_str(), 0600), 0);
  test::write_file(folder / "token.txt", "the user's token");
  ASSERT_EQ(::chmod((folder / "token.txt").c_str(), 0600), 0);
  for (const auto& c : cases) make_entry(folder, c);

  remove_stale_temp_files({folder / "settings.json"});

  for (const auto& c : cases) {
    std::error_code ec;
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name, ec)), !c.removed) << c.name;
  }
  // A link's target is never touched through the link.
  EXPECT_EQ(test::read_file(folder / "settings.json"), "{\"mine\": true}\n");
  EXPECT_EQ(test::read_file(folder / "auth.json"), "{\"token\": \"the user's\"}\n");
  EXPECT_EQ(test::mode_of(folder / "auth.json"), 0600u);
}

TEST(StaleTempFiles, TheFolderOfTheFileALinkPointsTo) {
  test::TempDir dir;
  test::write_file(dir / "real/settings.json", "{}");
  test::write_file(dir / "real" / ours("Qw12Er"), "left");
  ASSERT_EQ(::chmod((dir / "real" / ours("Qw12Er")).c_str(), 0600), 0);
  test::write_file(dir / "links" / ours("Qw12Er"), "the user's own");
  ASSERT_EQ(::chmod((dir / "links" / ours("Qw12Er")).c_str(), 0644), 0);
  fs::create_symlink(dir / "real/settings.json", dir / "links/settings.json");
  remove_stale_temp_files({dir / "links/settings.json"});
  EXPECT_FALSE(fs::exists(dir / "real" / ours("Qw12Er")));
  EXPECT_TRUE(fs::exists(dir / "links" / ours("Qw12Er")));
}

// What a write killed before its rename leaves is exactly what the sweep removes.
TEST(StaleTempFiles, TheLeftoverOfAnInterruptedWriteGoes) {
  test::TempDir dir;
  const fs::path folder = dir / "tool";
  ASSERT_TRUE(compare_and_write(folder / "settings.json", std::nullopt, "{}"));
  // The written file is the temporary file renamed: its mode and owner are a leftover's.
  fs::copy_file(folder / "settings.json", folder / ours("Killed"));
  ASSERT_EQ(::chmod((folder / ours("Killed")).c_str(), test::mode_of(folder / "settings.json")), 0);
  remove_stale_temp_files({folder / "settings.json"});
  EXPECT_FALSE(fs::exists(folder / ours("Killed")));
  EXPECT_EQ(test::read_file(folder / "settings.json"), "{}");
}

// A folder is swept once per process; a program that plays the application's processes
// one after another in itself forgets the folders at each new one, and a leftover made
// in between goes then.
TEST(StaleTempFiles, SweptOncePerProcessAgainOnceForgotten) {
  test::TempDir dir;
  const fs::path folder = dir / "tool";
  test::write_file(folder / "settings.json", "{}");
  remove_stale_temp_files({folder / "settings.json"});
  test::write_file(folder / ours("Later1"), "left");
  ASSERT_EQ(::chmod((folder / ours("Later1")).c_str(), 0600), 0);
  remove_stale_temp_files({folder / "settings.json"});
  EXPECT_TRUE(fs::exists(folder / ours("Later1")));
  forget_swept_folders();
  remove_stale_temp_files({folder / "settings.json"});
  EXPECT_FALSE(fs::exists(folder / ours("Later1")));
}

}  // namespace
}  // namespace vc

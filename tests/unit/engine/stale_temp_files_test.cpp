// The sweep of temporary files a killed run left: only files named exactly as ours.
#include "core/engine/stale_temp_files.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

TEST(StaleTempFiles, OnlyRegularFilesNamedExactlyAsOurs) {
  struct Case {
    const char* name;
    bool removed;
  };
  const std::vector<Case> cases = {
      {".desktop-aB3xY9", true},    {".desktop-aB3xY", false},  {".desktop-aB3xY9z", false},
      {".desktop-aB3_Y9", false},   {"desktop-aB3xY9", false},  {"settings.json", false},
  };
  test::TempDir dir;
  const fs::path folder = dir / "tool";
  for (const auto& c : cases) test::write_file(folder / c.name, "x");
  fs::create_directory(folder / ".desktop-Folder");
  fs::create_symlink(folder / "settings.json", folder / ".desktop-Link00");
  remove_stale_temp_files({folder / "settings.json"});
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(folder / ".desktop-Folder"));
  EXPECT_TRUE(fs::is_symlink(folder / ".desktop-Link00"));
}

TEST(StaleTempFiles, TheFolderOfTheFileALinkPointsTo) {
  test::TempDir dir;
  test::write_file(dir / "real/settings.json", "{}");
  test::write_file(dir / "real/.desktop-Qw12Er", "left");
  fs::create_directories(dir / "links");
  fs::create_symlink(dir / "real/settings.json", dir / "links/settings.json");
  remove_stale_temp_files({dir / "links/settings.json"});
  EXPECT_FALSE(fs::exists(dir / "real/.desktop-Qw12Er"));
}

}  // namespace
}  // namespace vc

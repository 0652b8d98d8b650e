#include "core/tools/dir_listing.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "unit/tools/tool_home.hpp"

namespace vc {
namespace {

using test::ToolHome;
namespace fs = std::filesystem;

// The names as the file system itself yields them.
std::vector<std::string> raw_listing(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(dir);
  return names;
}

TEST(ListDirPaths, FoldersThatCannotBeListedGiveNoEntries) {
  ToolHome h;
  h.touch(h.tmp / "file");
  h.link(h.tmp / "gone", h.tmp / "broken");
  EXPECT_TRUE(list_dir_paths(h.tmp / "missing").empty());
  EXPECT_TRUE(list_dir_paths(h.tmp / "file").empty());
  EXPECT_TRUE(list_dir_paths(h.tmp / "broken").empty());
  EXPECT_TRUE(list_dir_paths(h.tmp / "file" / "below").empty());
  EXPECT_TRUE(list_dir_paths(h.folder(h.tmp / "empty")).empty());
}

TEST(ListDirPaths, EveryEntryJoinedToTheFolder) {
  ToolHome h;
  const auto dir = h.folder(h.tmp / "d");
  h.touch(dir / ".hidden");
  h.folder(dir / "sub");
  h.link(h.tmp / "gone", dir / "dangling");
  h.touch(dir / "name \xff");
  auto listed = list_dir_paths(dir);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<fs::path>{dir / ".hidden", dir / "dangling", dir / "name \xff", dir / "sub"}));
}

TEST(ListDirPaths, ALinkToAFolderIsListedThroughTheLink) {
  ToolHome h;
  h.touch(h.tmp / "real" / "a");
  const auto via = h.link(h.tmp / "real", h.tmp / "via");
  EXPECT_EQ(list_dir_paths(via), (std::vector<fs::path>{via / "a"}));
}

TEST(ListDirPaths, KeepsTheFileSystemOrder) {
  ToolHome h;
  const auto dir = h.folder(h.tmp / "many");
  for (int i = 0; i < 40; ++i) h.touch(dir / ("v" + std::to_string(i * 7 % 40)));
  const auto raw = raw_listing(dir);
  if (std::is_sorted(raw.begin(), raw.end())) GTEST_SKIP() << "this file system lists in sorted order";
  std::vector<fs::path> expected;
  for (const auto& name : raw) expected.push_back(dir / name);
  EXPECT_EQ(list_dir_paths(dir), expected);
}

TEST(ListDirPaths, AnUnreadableFolderGivesNoEntries) {
  ToolHome h;
  const auto dir = h.folder(h.tmp / "locked");
  h.touch(dir / "a");
  fs::permissions(dir, fs::perms(0));
  test::AsOrdinaryUser user(h.tmp);
  EXPECT_TRUE(list_dir_paths(dir).empty());
}

}  // namespace
}  // namespace vc

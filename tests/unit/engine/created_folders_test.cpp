// The folders a first connect makes for a tool's files are noted in its record and go
// again at restore, once nothing is left in them: only those, only when empty, never
// through a link, and never a folder that was there before.
#include <gtest/gtest.h>

#include <set>

#include "core/engine/restore.hpp"
#include "core/engine/restore_tool.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::write_file;
namespace fs = std::filesystem;

std::set<fs::path> noted_folders(const EngineHome& h, const char* tool) {
  std::set<fs::path> out;
  const auto record = h.record(tool);
  if (record)
    for (const auto& file : record->files) out.insert(file.created_folders.begin(), file.created_folders.end());
  return out;
}

TEST(FoldersConnectMade, GoWithTheFilesAtRestore) {
  struct Case {
    const char* tool;
    std::vector<std::string> made;  // under the home folder
  };
  const std::vector<Case> cases = {
      {"oc", {".config", ".config/opencode"}},
      {"km", {".kimi-code"}},
      {"wb", {".codebuddy"}},
      {"cd", {"Library/Application Support/Claude-3p", "Library/Application Support/Claude-3p/configLibrary"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    EngineHome h;
    ASSERT_EQ(test::problem_text(h.run(c.tool)), "ok");
    std::set<fs::path> expected;
    for (const auto& rel : c.made) expected.insert(h.at(rel));
    EXPECT_EQ(noted_folders(h, c.tool), expected);

    ASSERT_TRUE(restore_tool(h.ctx(), c.tool));
    for (const auto& folder : expected) EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << folder;
    EXPECT_TRUE(fs::is_directory(h.data()));
  }
}

TEST(FoldersConnectMade, OnlyOursOnlyEmptyNeverThroughALink) {
  struct Case {
    const char* name;
    std::function<void(EngineHome&)> before;     // before the first connect
    std::function<void(EngineHome&)> meanwhile;  // between the connect and the restore
    std::vector<std::string> left;               // folders there after the restore
    std::vector<std::string> gone;
  };
  const std::string claude_3p = "Library/Application Support/Claude-3p";
  const std::vector<Case> cases = {
      {"a folder that was there is never noted, so it stays",
       [](EngineHome& h) { fs::create_directories(h.at(".kimi-code")); }, [](EngineHome&) {}, {".kimi-code"}, {}},
      {"the user put a file of their own in it", [](EngineHome&) {},
       [](EngineHome& h) { write_file(h.at(".kimi-code/notes.md"), "mine"); }, {".kimi-code"}, {}},
      {"the file deleted and made again by a second connect: still ours", [](EngineHome&) {},
       [](EngineHome& h) {
         fs::remove(h.at(".kimi-code/config.toml"));
         ASSERT_EQ(test::problem_text(h.run("km")), "ok");
       },
       {}, {".kimi-code"}},
      {"a record of an earlier build notes nothing, and nothing goes", [](EngineHome&) {},
       [](EngineHome& h) {
         auto record = h.record("km");
         ASSERT_TRUE(record);
         for (auto& file : record->files) file.created_folders.clear();
         ASSERT_TRUE(write_change_record(h.data(), *record));
       },
       {".kimi-code"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    c.before(h);
    ASSERT_EQ(test::problem_text(h.run("km")), "ok");
    c.meanwhile(h);
    ASSERT_TRUE(restore_tool(h.ctx(), "km"));
    for (const auto& rel : c.left) EXPECT_TRUE(fs::is_directory(h.at(rel))) << rel;
    for (const auto& rel : c.gone) EXPECT_FALSE(fs::exists(h.at(rel))) << rel;
    EXPECT_FALSE(fs::exists(h.at(".kimi-code/config.toml")));
  }

  // Claude Desktop's folder moved elsewhere by the user and a link put in its place: the
  // empty configLibrary behind the link is the user's now, and the link stays a link.
  EngineHome h;
  ASSERT_EQ(test::problem_text(h.run("cd")), "ok");
  fs::create_directories(h.at("elsewhere"));
  fs::rename(h.at(claude_3p), h.at("elsewhere/Claude-3p"));
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(h.at("elsewhere/Claude-3p")))
    if (entry.is_regular_file()) files.push_back(entry.path());
  for (const auto& file : files) fs::remove(file);
  fs::create_symlink(h.at("elsewhere/Claude-3p"), h.at(claude_3p));
  ASSERT_TRUE(restore_tool(h.ctx(), "cd"));
  EXPECT_TRUE(fs::is_symlink(h.at(claude_3p)));
  EXPECT_TRUE(fs::is_directory(h.at("elsewhere/Claude-3p/configLibrary")));
}

}  // namespace
}  // namespace vc

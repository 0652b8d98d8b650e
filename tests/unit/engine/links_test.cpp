// Tool files behind symbolic links, laid out as GNU stow lays out a dotfiles folder: the
// folder taken away (unmounted, moved) and brought back, and a link re-pointed at another
// file after the connect. Restore never takes a file behind a link that leads nowhere
// for a deleted one, and never answers success while the file our write went to still
// holds our values.
#include <gtest/gtest.h>

#include "core/engine/restore.hpp"
#include "core/engine/restore_tool.hpp"
#include "lib/commands/connect.hpp"
#include "lib/commands/restore.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

struct Layout {
  const char* name;
  const char* tool;
  const char* model;
  const char* file;    // the tool's file, under the home folder
  const char* linked;  // the entry that is a link, under the home folder
  const char* to;      // what the link holds, relative as stow writes it
  const char* real;    // the file in the dotfiles folder, under the home folder
  const char* original;
};

const Layout kLayouts[] = {
    {"settings.json linked into dotfiles", "cc", "claude-sonnet-5-5", ".claude/settings.json", ".claude/settings.json",
     "../dotfiles/claude/.claude/settings.json", "dotfiles/claude/.claude/settings.json",
     "{\n  // mine\n  \"theme\": \"dark\"\n}\n"},
    {"the ~/.codex folder a link", "cx", "gpt-6.1-sol", ".codex/config.toml", ".codex", "dotfiles/codex/.codex",
     "dotfiles/codex/.codex/config.toml", "# mine\nmodel = \"o3\"\n"},
};

void lay_out(const EngineHome& h, const Layout& l) {
  write_file(h.at(l.real), l.original);
  fs::create_directories(h.at(l.linked).parent_path());
  fs::create_symlink(l.to, h.at(l.linked));
}

std::string io_problem(const EngineHome& h, const Layout& l) {
  return R"({"type":"file","error":{"kind":"io","file":")" + h.at(l.file).string() + R"("},"file":"~/)" + l.file + R"("})";
}

TEST(LinkedToolFiles, DotfilesAwayFailTheRestoreUntilTheyAreBack) {
  for (const auto& l : kLayouts) {
    SCOPED_TRACE(l.name);
    EngineHome h;
    lay_out(h, l);
    ASSERT_EQ(test::problem_text(h.run(l.tool, l.model)), "ok");
    ASSERT_NE(read_file(h.at(l.real)), l.original);
    const std::string record = read_file(record_path(h.data(), l.tool));
    const auto backups = h.backups();
    ASSERT_EQ(backups.size(), 1u);

    fs::rename(h.at("dotfiles"), h.at("dotfiles-away"));
    auto restored = restore_tool(h.ctx(), l.tool);
    ASSERT_FALSE(restored);
    EXPECT_EQ(problem_to_json(restored.error()).dump(), io_problem(h, l));
    // Nor does a connect meanwhile put a file where the folder comes back.
    EXPECT_EQ(test::problem_text(h.run(l.tool, l.model)), io_problem(h, l));
    EXPECT_EQ(read_file(record_path(h.data(), l.tool)), record);
    EXPECT_EQ(h.backups(), backups);
    EXPECT_TRUE(fs::is_symlink(h.at(l.linked)));

    fs::rename(h.at("dotfiles-away"), h.at("dotfiles"));
    restored = restore_tool(h.ctx(), l.tool);
    ASSERT_TRUE(restored) << problem_to_json(restored.error()).dump();
    EXPECT_TRUE(restored->empty());
    EXPECT_EQ(read_file(h.at(l.real)), l.original);
    EXPECT_TRUE(fs::is_symlink(h.at(l.linked)));
    EXPECT_FALSE(h.record(l.tool));
    EXPECT_TRUE(h.backups().empty());
  }
}

// ~/.claude/settings.json leads to dotfiles/work/settings.json at the connect and to
// dotfiles/home/settings.json after (a stow restow, a profile switch).
TEST(LinkedToolFiles, ALinkRePointedSinceTheConnect) {
  const std::string work = "{\n  \"theme\": \"work\"\n}\n";
  const std::string home = "{\n  \"theme\": \"home\"\n}\n";
  struct Case {
    const char* name;
    std::function<void(EngineHome&)> meanwhile;  // after the connect, before the restore
    std::function<void(EngineHome&)> check;      // after the restore
  };
  const auto re_point = [](EngineHome& h, const std::string& to) {
    fs::remove(h.settings());
    fs::create_symlink(to, h.settings());
  };
  const std::vector<Case> cases = {
      {"restore puts back the file our write went to", [&](EngineHome& h) { re_point(h, "../dotfiles/home/settings.json"); },
       [&](EngineHome& h) { EXPECT_EQ(read_file(h.at("dotfiles/home/settings.json")), home); }},
      {"re-pointed at a file that is away: the file we wrote is there all the same",
       [&](EngineHome& h) { re_point(h, "../dotfiles/gone/settings.json"); }, [](EngineHome&) {}},
      {"a second connect puts it back first, then writes the new file",
       [&](EngineHome& h) {
         re_point(h, "../dotfiles/home/settings.json");
         ASSERT_EQ(test::problem_text(h.run("cc")), "ok");
         EXPECT_EQ(read_file(h.at("dotfiles/work/settings.json")), work);
         const Json now = Json::parse(read_file(h.at("dotfiles/home/settings.json")));
         EXPECT_EQ(now["env"]["ANTHROPIC_BASE_URL"], test::kBaseUrl);
         const auto record = h.record("cc");
         ASSERT_TRUE(record);
         EXPECT_EQ(record->files[0].target, fs::canonical(h.at("dotfiles/home/settings.json")));
       },
       [&](EngineHome& h) { EXPECT_EQ(read_file(h.at("dotfiles/home/settings.json")), home); }},
      {"a record of an earlier build, the link unchanged: through the link, as ever",
       [](EngineHome& h) {
         auto record = h.record("cc");
         ASSERT_TRUE(record);
         record->files[0].target.reset();
         ASSERT_TRUE(write_change_record(h.data(), *record));
       },
       [](EngineHome&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    write_file(h.at("dotfiles/work/settings.json"), work);
    write_file(h.at("dotfiles/home/settings.json"), home);
    fs::create_directories(h.settings().parent_path());
    fs::create_symlink("../dotfiles/work/settings.json", h.settings());
    ASSERT_EQ(test::problem_text(h.run("cc")), "ok");
    const auto record = h.record("cc");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->files[0].target, fs::canonical(h.at("dotfiles/work/settings.json")));

    c.meanwhile(h);
    auto restored = restore_tool(h.ctx(), "cc");
    ASSERT_TRUE(restored) << problem_to_json(restored.error()).dump();
    EXPECT_EQ(read_file(h.at("dotfiles/work/settings.json")), work);
    c.check(h);
    EXPECT_FALSE(h.record("cc"));
    EXPECT_TRUE(h.backups().empty());
  }
}

// The dotfiles folder taken away, and the user removes the link meanwhile (unstows): the
// file our write went to is away with its folder, not deleted. Restore and connect fail
// with a file problem and keep the record, until the folder is back.
TEST(LinkedToolFiles, TheLinkRemovedWhileTheDotfilesAreAway) {
  const Layout& l = kLayouts[0];
  EngineHome h;
  lay_out(h, l);
  const auto connect = [&] { return run_connect(h.app, l.tool, l.model, false, test::key_reader(test::kTestKey)); };
  ASSERT_TRUE(connect());
  const std::string record = read_file(record_path(h.data(), l.tool));

  fs::rename(h.at("dotfiles"), h.at("dotfiles-away"));
  fs::remove(h.at(l.linked));
  for (const auto& reply : {run_restore(h.app, l.tool), connect()}) {
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().value("type", ""), "file") << reply.error().dump();
    EXPECT_EQ(reply.error()["error"].value("kind", ""), "io") << reply.error().dump();
  }
  EXPECT_EQ(read_file(record_path(h.data(), l.tool)), record);

  fs::rename(h.at("dotfiles-away"), h.at("dotfiles"));
  const auto restored = run_restore(h.app, l.tool);
  ASSERT_TRUE(restored) << restored.error().dump();
  EXPECT_EQ(read_file(h.at(l.real)), l.original);
  EXPECT_FALSE(fs::exists(h.at(l.linked)));
  EXPECT_FALSE(h.record(l.tool));
}

}  // namespace
}  // namespace vc

// A tool's folder the user moves after a connect, pointing the tool at the new place with
// its override (CLAUDE_CONFIG_DIR, CODEX_HOME, KIMI_CODE_HOME, XDG_CONFIG_HOME): the file
// took our values and the key along. Restore and remove key work on the file where the
// tool reads it now, and never answer done while it holds the key.
#include <gtest/gtest.h>

#include "lib/commands/connect.hpp"
#include "lib/commands/remove_key.hpp"
#include "lib/commands/restore.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

struct Move {
  const char* tool;
  const char* model;
  const char* folder;  // the tool's folder under the home, as the override names it
  const char* file;    // the file in it
  std::optional<fs::path> App::*override_dir;
  const char* original;
};

const Move kMoves[] = {
    {"cc", "claude-sonnet-5-5", ".claude", "settings.json", &App::claude_config_dir, "{\n  \"theme\": \"dark\"\n}\n"},
    {"cx", "gpt-6.1-sol", ".codex", "config.toml", &App::codex_home, "# mine\nmodel = \"o3\"\n"},
    {"km", "kimi-k3", ".kimi-code", "config.toml", &App::kimi_code_home, "theme = \"dark\"\n"},
    {"oc", "gpt-6.1-sol", ".config", "opencode/opencode.json", &App::xdg_config_home, "{\"theme\": \"dark\"}\n"},
};

std::string reply_text(const CommandOutcome& o) { return o ? o->dump() : "rejected " + o.error().dump(); }

struct Command {
  const char* name;
  std::function<CommandOutcome(App&, const char*, bool&)> run;  // the flag: the stored key was deleted
  const char* reply;
};

const Command kCommands[] = {
    {"restore", [](App& app, const char* tool, bool&) { return run_restore(app, tool); }, "[]"},
    {"remove key",
     [](App& app, const char*, bool& erased) {
       return run_remove_key(app, [&]() -> Expected<void, KeychainFailure> {
         erased = true;
         return {};
       });
     },
     R"({"kept":[],"failed":[]})"},
};

// Connects the tool on the user's file, then moves its folder to ~/elsewhere/tool and
// points the application at it, as the tool's own override does.
void connect_then_move(EngineHome& h, const Move& m) {
  write_file(h.at(m.folder) / m.file, m.original);
  ASSERT_EQ(reply_text(run_connect(h.app, m.tool, m.model, false, test::key_reader(test::kTestKey))), "null");
  ASSERT_NE(read_file(h.at(m.folder) / m.file).find(test::kTestKey), std::string::npos);
  fs::create_directories(h.at("elsewhere"));
  fs::rename(h.at(m.folder), h.at("elsewhere/tool"));
  h.app.*m.override_dir = h.at("elsewhere/tool");
}

TEST(MovedToolFolder, RestoreAndRemoveKeyWorkOnTheFileWhereTheToolReadsItNow) {
  for (const auto& m : kMoves)
    for (const auto& c : kCommands) {
      SCOPED_TRACE(std::string(m.tool) + ", " + c.name);
      EngineHome h;
      connect_then_move(h, m);
      bool erased = false;
      EXPECT_EQ(reply_text(c.run(h.app, m.tool, erased)), c.reply);
      EXPECT_EQ(read_file(h.at("elsewhere/tool") / m.file), m.original);
      EXPECT_FALSE(fs::exists(h.at(m.folder)));
      EXPECT_FALSE(h.record(m.tool));
      EXPECT_TRUE(h.backups().empty());
      EXPECT_EQ(erased, std::string(c.name) == "remove key");
    }
}

// What the file at the new place holds decides: values of ours the user edited around
// go key by key; a file of the user's own there (it holds nothing of ours) stays as it
// is, and the recorded one counts as deleted.
TEST(MovedToolFolder, WhatTheFileAtTheNewPlaceHoldsDecides) {
  const std::string theirs = "{\n  \"theme\": \"light\"\n}\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> edit;  // of the moved file
    Json expected;
  };
  const std::vector<Case> cases = {
      {"edited since: key by key, the user's edit stays",
       [](const fs::path& moved) {
         Json now = Json::parse(read_file(moved));
         now["verbose"] = true;
         write_file(moved, now.dump(2) + "\n");
       },
       Json::parse(R"({"theme": "dark", "verbose": true})")},
      {"a file of the user's own", [&](const fs::path& moved) { write_file(moved, theirs); }, Json::parse(theirs)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    connect_then_move(h, kMoves[0]);
    const fs::path moved = h.at("elsewhere/tool/settings.json");
    c.edit(moved);
    bool erased = false;
    EXPECT_EQ(reply_text(kCommands[1].run(h.app, "cc", erased)), R"({"kept":[],"failed":[]})");
    EXPECT_TRUE(erased);
    EXPECT_EQ(Json::parse(read_file(moved)), c.expected);
    EXPECT_FALSE(h.record("cc"));
  }
}

// Claude Desktop's folder moved (CLAUDE_USER_DATA_DIR), and the user set the one value of
// ours in its config file to one of theirs: that file is still the moved one, its value
// stays and is reported as kept; the other files go back.
TEST(MovedToolFolder, AValueOfOursTheUserChangedAtTheNewPlaceIsReportedKept) {
  EngineHome h;
  const fs::path folder = h.app.local_data_dir / "Claude-3p";
  write_file(folder / "claude_desktop_config.json", "{\"deploymentMode\": \"1p\"}\n");
  ASSERT_EQ(reply_text(run_connect(h.app, "cd", "claude-sonnet-5-5", false, test::key_reader(test::kTestKey))), "null");
  fs::create_directories(h.at("elsewhere"));
  fs::rename(folder, h.at("elsewhere/cd"));
  h.app.claude_user_data_dir = h.at("elsewhere/cd");
  const fs::path config = h.at("elsewhere/cd/claude_desktop_config.json");
  write_file(config, "{\"deploymentMode\": \"mine\"}\n");

  EXPECT_EQ(reply_text(run_restore(h.app, "cd")), "[\"~/elsewhere/cd/claude_desktop_config.json \u2192 deploymentMode\"]");
  EXPECT_EQ(read_file(config), "{\"deploymentMode\": \"mine\"}\n");
  EXPECT_FALSE(fs::exists(h.at("elsewhere/cd/configLibrary/_meta.json")));
  EXPECT_FALSE(h.record("cd"));
}

}  // namespace
}  // namespace vc

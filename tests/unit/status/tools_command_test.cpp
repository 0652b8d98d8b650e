// The command tools over an App: ten ToolState objects in catalogue order, with their
// keys in order, written compactly.
#include "lib/commands/tools.hpp"

#include <gtest/gtest.h>

#include "core/diag/redaction.hpp"
#include "lib/command_table.hpp"
#include "lib/model_cache.hpp"
#include "lib/tool_env.hpp"
#include "unit/status/status_home.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

struct ToolsApp {
  test::StatusHome h;
  App app;

  ToolsApp() {
    app.home = h.env.home;
    app.local_data_dir = h.env.local_data_dir;
    app.path_dirs = h.env.path_dirs;
    app.app_dirs = h.env.app_dirs;
    app.brand = h.env.brand;
    app.data_dir = h.data;
    app.api.origin = h.env.brand->request_origin;
    app.logger = std::make_shared<Logger>();
    app.logger->log_dir = h.data / "logs";
    app.key_cache = std::make_shared<KeyCache>();
    app.rules.value = default_rules();
  }
  std::string log() const { return test::read_file(h.data / "logs" / "desktop.log"); }
};

KeyReader key_reader(std::string key) {
  return [key] { return KeyRead(std::optional<std::string>(key)); };
}

TEST(ToolsCommand, TenStatesInCatalogueOrderWrittenCompactly) {
  ToolsApp t;
  t.h.install("cx");
  t.h.install("cc");
  t.h.install("ch");
  t.h.connect("cc", "claude-a", {"claude-a"});
  t.h.write("gm", 1, "{\n\n  \"model\": ]\n}");
  test::write_file(t.h.data / "records" / "km.json", "{\"tool\":");
  // A newer sonnet model would fill Claude Code's sonnet slot.
  replace_model_ids(t.app, {"claude-a", "claude-sonnet-5-5"});

  const Json reply = run_tools(t.app, key_reader(test::kStatusKey));
  const std::string cd_dir = "~/Library/Application Support/Claude-3p/";
  EXPECT_EQ(reply.dump(),
            R"([{"id":"cc","kind":"write","installed":true,"connected":true,"outdated":true,"model":"claude-a",)"
            R"("flag":null,"detail":null,"line":0,"files":["~/.claude/settings.json"]},)"
            R"({"id":"cx","kind":"write","installed":true,"connected":false,"outdated":false,"model":null,)"
            R"("flag":null,"detail":null,"line":0,"files":["~/.codex/config.toml"]},)"
            R"({"id":"oc","kind":"write","installed":false,"connected":false,"outdated":false,"model":null,)"
            R"("flag":null,"detail":null,"line":0,"files":["~/.config/opencode/opencode.json"]},)"
            R"({"id":"cd","kind":"write","installed":false,"connected":false,"outdated":false,"model":null,)"
            R"("flag":null,"detail":null,"line":0,"files":[")" +
                cd_dir + R"(claude_desktop_config.json",")" + cd_dir +
                R"(configLibrary/b3691134-cde5-4cb1-9a63-94fe7eae68f4.json",")" + cd_dir +
                R"(configLibrary/_meta.json"]},)"
                R"({"id":"km","kind":"write","installed":false,"connected":false,"outdated":false,"model":null,)"
                R"("flag":"record","detail":null,"line":0,"files":["~/.kimi-code/config.toml"]},)"
                R"({"id":"gm","kind":"write","installed":false,"connected":false,"outdated":false,"model":null,)"
                R"("flag":"parse","detail":"~/.gemini/settings.json","line":3,)"
                R"("files":["~/.gemini/.env","~/.gemini/settings.json"]},)"
                R"({"id":"wb","kind":"write","installed":false,"connected":false,"outdated":false,"model":null,)"
                R"("flag":null,"detail":null,"line":0,"files":["~/.codebuddy/models.json"]},)"
                R"({"id":"ch","kind":"import","installed":true,"connected":false,"outdated":false,"model":null,)"
                R"("flag":null,"detail":null,"line":0,"files":[]},)"
                R"({"id":"ag","kind":"guide","installed":false,"connected":false,"outdated":false,"model":null,)"
                R"("flag":null,"detail":null,"line":0,"files":[]},)"
                R"({"id":"ds","kind":"guide","installed":false,"connected":false,"outdated":false,"model":null,)"
                R"("flag":null,"detail":null,"line":0,"files":[]}])");

  // One tool_detected line per tool, in catalogue order.
  const std::string log = t.log();
  std::size_t at = 0;
  for (const auto code : kToolCodes) {
    const auto found = log.find(" INFO tool_detected tool=" + std::string(code) + " ", at);
    ASSERT_NE(found, std::string::npos) << code << "\n" << log;
    at = found;
  }
  EXPECT_NE(log.find("tool_detected tool=cc installed=true connected=true status=outdated\n"), std::string::npos);
  EXPECT_NE(log.find("tool_detected tool=km installed=false connected=false status=record\n"), std::string::npos);
}

TEST(ToolsCommand, NoKeyOrAKeychainFailureOnlySkipsTheOutdatedTest) {
  ToolsApp t;
  // OpenCode lists the usable models: a new one makes it outdated.
  t.h.connect("oc", "claude-a", {"claude-a"});
  replace_model_ids(t.app, {"claude-a", "claude-b"});
  const auto outdated_oc = [&](const KeyReader& reader) { return run_tools(t.app, reader)[2]["outdated"]; };
  EXPECT_EQ(outdated_oc(key_reader(test::kStatusKey)), Json(true));
  EXPECT_EQ(outdated_oc([] { return KeyRead(std::optional<std::string>()); }), Json(false));
  const Json failed = run_tools(t.app, [] { return KeyRead(Unexpected(KeychainFailure{"locked"})); });
  ASSERT_EQ(failed.size(), 10u);
  for (const auto& state : failed) EXPECT_EQ(state["outdated"], Json(false));
  clear_model_ids(t.app);
  EXPECT_EQ(outdated_oc(key_reader(test::kStatusKey)), Json(false));
}

TEST(ToolsCommand, RoutedWithoutArguments) {
  const CommandEntry* entry = find_command("tools");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->args.empty());
  ToolsApp t;
  t.app.key_cache->key = test::kStatusKey;
  const Json args = Json::object();
  struct : ShellAccess {
    void restart() override {}
    void emit(const std::string&, const Json&) override {}
  } shell;
  CommandContext ctx{t.app, args, shell};
  const auto reply = entry->body(ctx);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->size(), 10u);
  EXPECT_EQ((*reply)[9]["id"], "ds");
}

TEST(ToolsCommand, TheApplicationsFoldersReachTheInspection) {
  ToolsApp t;
  t.h.connect("gm", "gemini-3-pro");
  const ToolInspection i = inspect_tool(t.app, "gm", default_rules());
  EXPECT_TRUE(i.connected);
  EXPECT_EQ(i.model, "gemini-3-pro");
  // Inspection alone writes no log line.
  EXPECT_FALSE(fs::exists(t.h.data / "logs" / "desktop.log"));
}

}  // namespace
}  // namespace vc

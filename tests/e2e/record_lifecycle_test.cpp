// Records and backups over a tool's life in the real window: a configuration folder the
// user moved, a file the user deleted between two connects, a file changed between two
// connects, a record file holding another tool's record, dotfiles behind links taken away
// and re-pointed, a record naming a file that is no backup of ours, and the folders a
// first connect made. After every restore the
// user's own values are back, none of ours is left, and no backup outlives its record.
#include <gtest/gtest.h>

#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2eLifeKey0123456789abcdefghijklmnopqr";

class RecordLifecycleInTheWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
    service_.route("GET", "/v1/models", [](const FakeRequest&) {
      return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-6.1-sol"},{"id":"gemini-4-neon"}]})");
    });
    service_.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
  }
  void TearDown() override { (void)secret_delete(kTestKeyringItem); }

  std::map<std::string, std::string> environment() const {
    return app_environment(home_.path(), service_.origin(), unique_instance_id());
  }
  fs::path at(const std::string& rel) const { return home_ / rel; }
  fs::path data() const { return home_ / "Library/Application Support/Vellumcrest Desktop"; }

  std::vector<std::string> backups_of(const std::string& tool) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data() / "backups", ec))
      if (e.path().filename().string().starts_with(tool + "-")) out.push_back(e.path().filename().string());
    return out;
  }

  static Json state_of(AppUnderTest& app, const std::string& tool) {
    const CallResult tools = app.call("tools");
    EXPECT_TRUE(tools.ok) << tools.value.dump();
    for (const auto& t : tools.value)
      if (t["id"] == tool) return t;
    return nullptr;
  }

  static void connect(AppUnderTest& app, const std::string& tool, const std::string& model) {
    const CallResult r = app.call("connect", {{"tool", tool}, {"model", model}});
    ASSERT_TRUE(r.ok) << tool << ": " << r.value.dump();
  }

  test::FakeService service_;
  test::TempDir home_;
};

TEST_F(RecordLifecycleInTheWindow, MovedCodexFolderGetsTheUsersValuesBack) {
  const std::string original = "# mine\nmodel = \"o3\"\nmodel_provider = \"openai\"\n";
  test::write_file(at(".codex/config.toml"), original);
  {
    AppUnderTest app(environment());
    app.wait_for_page();
    ASSERT_TRUE(app.call("models").ok);
    connect(app, "cx", "gpt-6.1-sol");
  }

  // The user moves the folder and tells Codex (and us) where it is now.
  fs::create_directories(at("work"));
  fs::rename(at(".codex"), at("work/codex"));
  auto env = environment();
  env["CODEX_HOME"] = at("work/codex").string();
  AppUnderTest app(env);
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);
  connect(app, "cx", "gpt-6.1-sol");
  EXPECT_EQ(state_of(app, "cx")["connected"], true);

  const CallResult restored = app.call("restore", {{"tool", "cx"}});
  ASSERT_TRUE(restored.ok) << restored.value.dump();
  EXPECT_EQ(restored.value, Json::array());
  EXPECT_EQ(test::read_file(at("work/codex/config.toml")), original);
  EXPECT_FALSE(fs::exists(at(".codex/config.toml")));
  EXPECT_EQ(state_of(app, "cx")["connected"], false);
  EXPECT_EQ(backups_of("cx"), std::vector<std::string>());
}

TEST_F(RecordLifecycleInTheWindow, DeletedChangedAndForeignRecordsLeaveNothingBehind) {
  const std::string cc_original = R"({"apiKeyHelper": "~/bin/key.sh", "env": {"ANTHROPIC_MODEL": "claude-old"}})";
  const std::string gm_settings = "{\n  \"theme\": \"Dracula\"\n}\n";
  test::write_file(at(".claude/settings.json"), cc_original);
  test::write_file(at(".gemini/.env"), "GEMINI_API_KEY=AIzaSyA-own-key\n");
  test::write_file(at(".gemini/settings.json"), gm_settings);
  test::write_file(at(".codex/config.toml"), "model = \"o3\"\n");
  AppUnderTest app(environment());
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);

  // Claude Code: the user deletes the settings we wrote, we write them anew; restore
  // leaves no file rather than a piece of the one the user deleted.
  connect(app, "cc", "claude-sonnet-5-5");
  fs::remove(at(".claude/settings.json"));
  connect(app, "cc", "claude-sonnet-5-5");
  const CallResult cc_restored = app.call("restore", {{"tool", "cc"}});
  ASSERT_TRUE(cc_restored.ok) << cc_restored.value.dump();
  EXPECT_FALSE(fs::exists(at(".claude/settings.json")));
  EXPECT_EQ(backups_of("cc"), std::vector<std::string>());

  // Gemini CLI: the user changes settings.json between two connects; its backup is given
  // up and goes, the env file's stays.
  connect(app, "gm", "gemini-4-neon");
  EXPECT_EQ(backups_of("gm").size(), 2u);
  test::write_file(at(".gemini/settings.json"),
                   "{\"ui\": 1," + test::read_file(at(".gemini/settings.json")).substr(1));
  connect(app, "gm", "gemini-4-neon");
  const auto gm_backups = backups_of("gm");
  ASSERT_EQ(gm_backups.size(), 1u);
  EXPECT_TRUE(gm_backups[0].starts_with("gm-0-")) << gm_backups[0];

  // Claude Code's record file now holds Codex's record.
  connect(app, "cx", "gpt-6.1-sol");
  const fs::path cx_record = data() / "records/cx.json";
  const std::string cx_record_bytes = test::read_file(cx_record);
  const std::string cx_file = test::read_file(at(".codex/config.toml"));
  test::write_file(data() / "records/cc.json", cx_record_bytes);
  EXPECT_EQ(state_of(app, "cc")["flag"], "record");
  EXPECT_EQ(state_of(app, "cx")["connected"], true);
  const Json damaged = Json::parse(R"({"type":"file","error":{"kind":"record"},"file":""})");
  for (const auto& [command, args] : {std::pair{"connect", Json{{"tool", "cc"}, {"model", "claude-sonnet-5-5"}}},
                                      std::pair{"restore", Json{{"tool", "cc"}}}}) {
    SCOPED_TRACE(command);
    const CallResult r = app.call(command, args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, damaged);
    EXPECT_EQ(test::read_file(cx_record), cx_record_bytes);
    EXPECT_EQ(test::read_file(at(".codex/config.toml")), cx_file);
    EXPECT_FALSE(fs::exists(at(".claude/settings.json")));
  }
  EXPECT_EQ(backups_of("cx").size(), 1u);

  // Once the damaged file is gone, removing the key restores every tool and leaves no backup.
  fs::remove(data() / "records/cc.json");
  const CallResult removed = app.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.value.dump();
  EXPECT_EQ(removed.value["failed"], Json::array()) << removed.value.dump();
  EXPECT_EQ(test::read_file(at(".gemini/.env")), "GEMINI_API_KEY=AIzaSyA-own-key\n");
  EXPECT_EQ(test::read_file(at(".codex/config.toml")), "model = \"o3\"\n");
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data() / "backups", ec)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>());
}

// Dotfiles laid out as GNU stow lays them out: Claude Code's settings.json a relative link
// into ~/dotfiles, the whole ~/.codex folder another. While the dotfiles folder is away
// (unmounted, moved) neither restore nor the key removal takes the files for deleted:
// both fail naming the file, and the key stays. Back again, and with Claude Code's link
// re-pointed at another file meanwhile, the key removal gives the user's own bytes back
// in the files our writes went to.
TEST_F(RecordLifecycleInTheWindow, DotfilesAwayAndARePointedLinkKeepTheKeyUntilRestored) {
  const std::string cc_original = "{\n  // mine\n  \"theme\": \"dark\"\n}\n";
  const std::string cc_other = "{\n  \"theme\": \"light\"\n}\n";
  const std::string cx_original = "# mine\nmodel = \"o3\"\n";
  const fs::path cc_real = at("dotfiles/claude/.claude/settings.json");
  const fs::path cx_real = at("dotfiles/codex/.codex/config.toml");
  test::write_file(cc_real, cc_original);
  test::write_file(cx_real, cx_original);
  test::write_file(at("dotfiles/claude-home/settings.json"), cc_other);
  fs::create_directories(at(".claude"));
  fs::create_symlink("../dotfiles/claude/.claude/settings.json", at(".claude/settings.json"));
  fs::create_symlink("dotfiles/codex/.codex", at(".codex"));

  AppUnderTest app(environment());
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);
  connect(app, "cc", "claude-sonnet-5-5");
  connect(app, "cx", "gpt-6.1-sol");
  ASSERT_NE(test::read_file(cc_real), cc_original);
  ASSERT_NE(test::read_file(cx_real), cx_original);

  fs::rename(at("dotfiles"), at("dotfiles-away"));
  const auto io_problem = [&](const std::string& rel) {
    return Json::parse(R"({"type":"file","error":{"kind":"io","file":")" + at(rel).string() + R"("},"file":"~/)" + rel + R"("})");
  };
  const CallResult restored = app.call("restore", {{"tool", "cc"}});
  EXPECT_FALSE(restored.ok);
  EXPECT_EQ(restored.value, io_problem(".claude/settings.json"));
  const CallResult kept = app.call("remove_key");
  ASSERT_TRUE(kept.ok) << kept.value.dump();
  EXPECT_EQ(kept.value, (Json{{"kept", Json::array()},
                              {"failed", Json::array({Json{{"tool", "cc"}, {"problem", io_problem(".claude/settings.json")}},
                                                      Json{{"tool", "cx"}, {"problem", io_problem(".codex/config.toml")}}})}}));
  EXPECT_EQ(secret_read(kTestKeyringItem).value_or(std::nullopt), kKey);
  EXPECT_EQ(backups_of("cc").size(), 1u);
  EXPECT_EQ(backups_of("cx").size(), 1u);
  EXPECT_EQ(state_of(app, "cc")["connected"], true);
  EXPECT_TRUE(fs::is_symlink(at(".claude/settings.json")));
  EXPECT_TRUE(fs::is_symlink(at(".codex")));

  // Back, and Claude Code's link re-pointed (a stow restow, a profile switch).
  fs::rename(at("dotfiles-away"), at("dotfiles"));
  fs::remove(at(".claude/settings.json"));
  fs::create_symlink("../dotfiles/claude-home/settings.json", at(".claude/settings.json"));
  const CallResult removed = app.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.value.dump();
  EXPECT_EQ(removed.value, Json::parse(R"({"kept":[],"failed":[]})"));
  EXPECT_EQ(test::read_file(cc_real), cc_original);
  EXPECT_EQ(test::read_file(cx_real), cx_original);
  EXPECT_EQ(test::read_file(at("dotfiles/claude-home/settings.json")), cc_other);
  EXPECT_EQ(secret_read(kTestKeyringItem).value_or(std::nullopt), std::nullopt);
  EXPECT_EQ(backups_of("cc"), std::vector<std::string>());
  EXPECT_EQ(backups_of("cx"), std::vector<std::string>());
  EXPECT_TRUE(fs::is_symlink(at(".codex")));
}

// A record names only our own backups: one edited to name a file of the user's fails
// as a damaged record and the file is neither read nor deleted; one left from the data
// folder at another path finds the backup of that name in ours. The folders the first
// connects made go with the files.
TEST_F(RecordLifecycleInTheWindow, RecordsNameOnlyOurBackupsAndMadeFoldersGo) {
  const std::string cc_original = "{\n  \"theme\": \"dark\"\n}\n";
  const std::string thesis = "Chapter 1\n";
  test::write_file(at(".claude/settings.json"), cc_original);
  test::write_file(at("Documents/thesis.txt"), thesis);
  AppUnderTest app(environment());
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);
  for (const char* tool : {"cc", "oc", "km", "cd"}) connect(app, tool, "claude-sonnet-5-5");
  const std::vector<fs::path> made = {at(".config/opencode"), at(".kimi-code"),
                                      at("Library/Application Support/Claude-3p/configLibrary"),
                                      at("Library/Application Support/Claude-3p")};
  for (const auto& folder : made) ASSERT_TRUE(fs::is_directory(folder)) << folder;

  const fs::path record = data() / "records/cc.json";
  Json edited = Json::parse(test::read_file(record));
  const fs::path backup = edited["files"][0]["backup"].get<std::string>();
  const std::string ours = test::read_file(at(".claude/settings.json"));
  edited["files"][0]["backup"] = at("Documents/thesis.txt").string();
  test::write_file(record, edited.dump(2));
  const CallResult refused = app.call("restore", {{"tool", "cc"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, Json::parse(R"({"type":"file","error":{"kind":"record"},"file":""})"));
  EXPECT_EQ(test::read_file(at("Documents/thesis.txt")), thesis);
  EXPECT_EQ(test::read_file(at(".claude/settings.json")), ours);

  edited["files"][0]["backup"] = (at("old data/backups") / backup.filename()).string();
  test::write_file(record, edited.dump(2));
  const CallResult restored = app.call("restore_all");
  ASSERT_TRUE(restored.ok) << restored.value.dump();
  EXPECT_EQ(restored.value, Json::parse(R"({"kept":[],"failed":[]})"));
  EXPECT_EQ(test::read_file(at(".claude/settings.json")), cc_original);
  EXPECT_EQ(test::read_file(at("Documents/thesis.txt")), thesis);
  EXPECT_FALSE(fs::exists(backup));
  for (const auto& folder : made) EXPECT_FALSE(fs::exists(folder)) << folder;
  EXPECT_TRUE(fs::is_directory(at(".claude")));
}

}  // namespace
}  // namespace vc::e2e

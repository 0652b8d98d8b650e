// Records and backups over a tool's life in the real window: a configuration folder the
// user moved, a file the user deleted between two connects, a file changed between two
// connects, and a record file holding another tool's record. After every restore the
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

}  // namespace
}  // namespace vc::e2e

// The main road in the real window, for each tool whose files the application writes:
// realistic files of the user's, connect, the tools list, the user's own edits, restore.
// Every written file is compared byte for byte with the fixtures in fixtures/road/<tool>:
//   <name>.before     the user's file before we came (missing: there was none)
//   <name>.connected  what connect writes
//   <name>.edited     the user's edit of the connected file (missing: left alone)
//   <name>.restored   what restore leaves of the edited file (missing: the .before bytes)
// "@BASE@" and "@KEY@" stand for the fake service's origin and the stored key.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2eRoadKey0123456789abcdefghijklmnopqrs";
const fs::path kFixtures = fs::path(VC_SOURCE_DIR) / "tests/e2e/fixtures/road";
const std::string kClaude3p = "Library/Application Support/Claude-3p/";
const std::string kEntryId = "b3691134-cde5-4cb1-9a63-94fe7eae68f4";

struct RoadFile {
  std::string at;       // relative to the home
  std::string fixture;  // the fixtures' base name
};

struct Road {
  std::string tool;
  std::string model;
  bool crlf;                       // the user's files have CR LF line ends
  std::vector<RoadFile> files;     // in the order the plan writes them
  std::vector<RoadFile> bystanders;  // files beside ours that nothing may touch
  std::vector<std::string> kept;   // the restore's reply after the user's edit
};

std::vector<Road> roads() {
  const std::string lib = kClaude3p + "configLibrary/";
  return {
      {"cc", "claude-sonnet-5-5", false, {{".claude/settings.json", "settings.json"}}, {},
       {"~/.claude/settings.json \u2192 env.ANTHROPIC_MODEL"}},
      {"cx", "gpt-6.1-sol", true, {{".codex/config.toml", "config.toml"}}, {},
       {"~/.codex/config.toml \u2192 model_providers.vellumcrest.name"}},
      {"oc", "claude-sonnet-5-5", false, {{".config/opencode/opencode.jsonc", "opencode.jsonc"}}, {},
       {"~/.config/opencode/opencode.jsonc \u2192 provider.vellumcrest"}},
      {"cd", "claude-sonnet-5-5", false,
       {{lib + kEntryId + ".json", "entry.json"}, {lib + "_meta.json", "_meta.json"},
        {kClaude3p + "claude_desktop_config.json", "claude_desktop_config.json"}},
       {{lib + "0f5c2b9e-1111-4a2b-9c3d-2e4f5a6b7c8d.json", "work_gateway.json"}},
       {"~/" + lib + kEntryId + ".json \u2192 inferenceGatewayBaseUrl"}},
      {"km", "gpt-6.1-sol", false, {{".kimi-code/config.toml", "config.toml"}}, {},
       {"~/.kimi-code/config.toml \u2192 models.vellumcrest/claude-sonnet-5-5"}},
      {"gm", "gemini-4-neon", false, {{".gemini/.env", "env"}, {".gemini/settings.json", "settings.json"}}, {},
       {"~/.gemini/.env \u2192 GOOGLE_GENAI_API_VERSION"}},
      {"wb", "claude-sonnet-5-5", false, {{".codebuddy/models.json", "models.json"}}, {}, {}},
  };
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::optional<std::string> read_if_there(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(p, ec))) return std::nullopt;
  return test::read_file(p);
}

class RoadFixtures {
 public:
  RoadFixtures(const Road& road, std::string origin) : road_(road), origin_(std::move(origin)) {}

  // A stage of one file as the user's disk holds it, or none.
  std::optional<std::string> stage(const std::string& fixture, const std::string& stage) const {
    auto text = read_if_there(kFixtures / road_.tool / (fixture + "." + stage));
    if (!text) return std::nullopt;
    std::string bytes = replace_all(replace_all(*text, "@BASE@", origin_), "@KEY@", kKey);
    return road_.crlf ? replace_all(bytes, "\n", "\r\n") : bytes;
  }

  std::optional<std::string> after_restore(const std::string& fixture) const {
    if (auto restored = stage(fixture, "restored")) return restored;
    return stage(fixture, "before");
  }

 private:
  const Road& road_;
  std::string origin_;
};

std::string show(const std::optional<std::string>& bytes) { return bytes ? *bytes : "(no file)"; }

std::vector<fs::path> temp_files_under(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with(".desktop-")) out.push_back(it->path());
  return out;
}

std::vector<std::string> backups_of(const fs::path& data, const std::string& tool) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data / "backups", ec))
    if (e.path().filename().string().starts_with(tool + "-")) out.push_back(e.path().filename().string());
  return out;
}

TEST(RoadInTheWindow, EachWritableToolConnectedShownEditedAndRestored) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  service.route("GET", "/v1/models", [](const FakeRequest&) {
    return FakeResponse::json(
        R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"claude-haiku-5-1"},{"id":"gpt-6.1-sol"},{"id":"gemini-4-neon"},)"
        R"({"id":"text-embedding-4"}]})");
  });
  test::TempDir home;
  const fs::path data = home / "Library/Application Support/Vellumcrest Desktop";
  for (const auto& road : roads()) {
    const RoadFixtures fx(road, service.origin());
    for (const auto& files : {road.files, road.bystanders})
      for (const auto& f : files)
        if (auto before = fx.stage(f.fixture, "before")) test::write_file(home / f.at, *before);
  }

  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);

  for (const auto& road : roads()) {
    SCOPED_TRACE(road.tool);
    const RoadFixtures fx(road, service.origin());
    const auto expect_files = [&](const char* stage_name, const std::function<std::optional<std::string>(const RoadFile&)>& want) {
      SCOPED_TRACE(stage_name);
      for (const auto& f : road.files) EXPECT_EQ(show(read_if_there(home / f.at)), show(want(f))) << f.at;
      for (const auto& f : road.bystanders) EXPECT_EQ(show(read_if_there(home / f.at)), show(fx.stage(f.fixture, "before"))) << f.at;
      EXPECT_EQ(temp_files_under(home.path()), std::vector<fs::path>());
    };
    const auto connect = [&] {
      const CallResult connected = app.call("connect", {{"tool", road.tool}, {"model", road.model}});
      ASSERT_TRUE(connected.ok) << connected.value.dump();
      expect_files("connected", [&](const RoadFile& f) { return fx.stage(f.fixture, "connected"); });
    };

    // First round: connect, the tools list, then restore a file nobody touched.
    connect();
    // The backups hold the exact old bytes, named by the file's place in the plan.
    const Json record = Json::parse(test::read_file(data / "records" / (road.tool + ".json")));
    ASSERT_EQ(record["files"].size(), road.files.size());
    for (std::size_t i = 0; i < road.files.size(); ++i) {
      const Json& file = record["files"][i];
      const auto before = fx.stage(road.files[i].fixture, "before");
      EXPECT_EQ(file["existed"], before.has_value()) << road.files[i].at;
      if (!before) {
        EXPECT_TRUE(file["backup"].is_null());
        continue;
      }
      const fs::path backup = file["backup"].get<std::string>();
      EXPECT_EQ(backup.parent_path(), data / "backups");
      EXPECT_TRUE(backup.filename().string().starts_with(road.tool + "-" + std::to_string(i) + "-")) << backup;
      EXPECT_EQ(show(read_if_there(backup)), show(before)) << road.files[i].at;
    }

    const CallResult tools = app.call("tools");
    ASSERT_TRUE(tools.ok) << tools.value.dump();
    Json state;
    for (const auto& t : tools.value)
      if (t["id"] == road.tool) state = t;
    EXPECT_EQ(state["connected"], true) << state.dump();
    EXPECT_EQ(state["model"], road.model) << state.dump();
    EXPECT_EQ(state["flag"], nullptr) << state.dump();
    EXPECT_EQ(state["outdated"], false) << state.dump();

    const CallResult untouched = app.call("restore", {{"tool", road.tool}});
    ASSERT_TRUE(untouched.ok) << untouched.value.dump();
    EXPECT_EQ(untouched.value, Json::array());
    expect_files("restored untouched", [&](const RoadFile& f) { return fx.stage(f.fixture, "before"); });
    EXPECT_FALSE(fs::exists(data / "records" / (road.tool + ".json")));
    EXPECT_EQ(backups_of(data, road.tool), std::vector<std::string>());

    // Second round: the user changes one of our values and adds one of their own.
    connect();
    for (const auto& f : road.files)
      if (auto edited = fx.stage(f.fixture, "edited")) test::write_file(home / f.at, *edited);
    const std::string kept = app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.__VC_IPC__.invoke('restore', {tool: arguments[0]})"
        "  .then((v) => done(JSON.stringify(v)), (e) => done('rejected ' + JSON.stringify(e)));",
        Json::array({road.tool}));
    EXPECT_EQ(kept, Json(road.kept).dump());
    expect_files("restored after the user's edit", [&](const RoadFile& f) { return fx.after_restore(f.fixture); });
    EXPECT_FALSE(fs::exists(data / "records" / (road.tool + ".json")));
    EXPECT_EQ(backups_of(data, road.tool), std::vector<std::string>());
  }
  (void)secret_delete(kTestKeyringItem);
}

}  // namespace
}  // namespace vc::e2e

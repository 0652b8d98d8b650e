// The tool commands in the real window: two connects and a restore_all issued at once
// from the page are served one after the other, and a tools call meanwhile never sees a
// file half-written.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <tuple>

#include "core/keys/key_store.hpp"
#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2eToolsKey0123456789abcdefghijklmnopq";

std::optional<std::string> read_if_there(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::nullopt;
  return test::read_file(p);
}

// About 100 KB of the user's own settings, laid out so that almost any cut through the
// file leaves text that does not parse: JSON ends with the closing brace, the TOML file
// with one long array.
std::string big_settings_json() {
  std::string text = "{\n  // mine\n  \"permissions\": {\n    \"allow\": [\n";
  for (int i = 0; i < 3000; ++i) text += "      \"Bash(make target-" + std::to_string(i) + ")\",\n";
  return text + "      \"Read(./docs)\"\n    ]\n  }\n}\n";
}

std::string big_config_toml() {
  std::string text = "# mine\nmodel = \"o9\"\n\n[mcp_servers.big]\ncommand = \"npx\"\nargs = [\n";
  for (int i = 0; i < 3000; ++i) text += "  \"--include=src/module-" + std::to_string(i) + "\",\n";
  return text + "]\n";
}

// Neither the key nor the service's address is left in any file of the home but ours.
void expect_no_key_or_origin(const fs::path& home, const std::string& origin) {
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    if (!e.is_regular_file() || e.path().string().find("Vellumcrest Desktop") != std::string::npos) continue;
    const std::string text = test::read_file(e.path());
    EXPECT_EQ(text.find(kKey), std::string::npos) << e.path();
    EXPECT_EQ(text.find(origin), std::string::npos) << e.path();
  }
}

// The service offers one Claude and one GPT model.
void offer_two_models(test::FakeService& service) {
  service.route("GET", "/v1/models", [](const FakeRequest&) {
    return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-6.1-sol"}]})");
  });
}

TEST(ToolCommandsInTheWindow, ConcurrentCallsAreServedOneAfterTheOther) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  offer_two_models(service);
  test::TempDir home;
  const fs::path cc = home / ".claude/settings.json";
  const fs::path cx = home / ".codex/config.toml";
  const std::string cc_original = "{\n  // mine\n  \"theme\": \"dark\"\n}\n";
  const std::string cx_original = "# mine\nmodel = \"o9\"\n";
  test::write_file(cc, cc_original);
  test::write_file(cx, cx_original);

  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const Json replies = app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const call = (n, a) => window.__VC_IPC__.invoke(n, a).then((v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e));"
        "Promise.all([call('connect', {tool: 'cc', model: 'claude-sonnet-5-5'}),"
        "             call('restore_all', {}),"
        "             call('connect', {tool: 'cx', model: 'gpt-6.1-sol'})]).then(done);");
    ASSERT_EQ(replies[0], "null") << replies.dump();
    ASSERT_EQ(replies[2], "null") << replies.dump();
    EXPECT_TRUE(replies[1] == R"({"kept":[],"failed":[]})") << replies.dump();

    // Every tool ends either restored (no record, the user's bytes) or connected.
    const fs::path data = home / "Library/Application Support/Vellumcrest Desktop";
    for (const auto& [file, original, tool] :
         {std::tuple{cc, cc_original, "cc"}, std::tuple{cx, cx_original, "cx"}}) {
      const bool recorded = fs::exists(data / "records" / (std::string(tool) + ".json"));
      EXPECT_EQ(read_if_there(file) == original, !recorded) << tool;
    }

    // No line of one operation falls between the first and last line of another.
    const std::string log = test::read_file(data / "logs/desktop.log");
    std::vector<std::string> ops;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      for (const char* op : {"operation=connect tool=cc", "operation=connect tool=cx", "operation=restore ",
                             " connect tool=cc", " connect tool=cx", " restore tool=", " restore_all "})
        if (line.find(op) != std::string::npos) ops.push_back(op);
    }
    // A connect's config_file line is followed by its own outcome at once.
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
      const std::string& op = ops[i];
      if (op == "operation=connect tool=cc" || op == "operation=connect tool=cx") {
        EXPECT_EQ(ops[i + 1], " connect tool=" + op.substr(op.size() - 2)) << log;
      }
    }
    ASSERT_TRUE(app.call("restore_all").ok);
    EXPECT_EQ(read_if_there(cc), cc_original);
    EXPECT_EQ(read_if_there(cx), cx_original);
  }
  (void)secret_delete(kTestKeyringItem);
}

// tools takes no lock: while two connects and a restore_all write files, backups and
// records, every file it reads must be whole, the old content or the new. A file read
// half-written would not parse (parse), a record read half-written would not read
// (record). A status taken between a record and its files can be stale (drift): the
// page's next refresh corrects it.
TEST(ToolCommandsInTheWindow, ToolsMeanwhileNeverSeesAHalfWrittenFile) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  offer_two_models(service);
  test::TempDir home;
  const fs::path cc = home / ".claude/settings.json";
  const fs::path cx = home / ".codex/config.toml";
  const std::string cc_original = big_settings_json();
  const std::string cx_original = big_config_toml();
  test::write_file(cc, cc_original);
  test::write_file(cx, cx_original);

  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);

  std::size_t statuses = 0;
  std::set<std::string> seen;  // each tool's (connected, flag) as tools saw it
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // tools is called again and again, each call as soon as the one before answered,
    // from before the three operations start until after they all answered.
    const Json result = app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const ipc = window.__VC_IPC__;"
        "const call = (n, a) => ipc.invoke(n, a).then((v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e));"
        "let finished = false; const statuses = [];"
        "const poll = (async () => { while (!finished) statuses.push(await call('tools', {})); })();"
        "Promise.all([call('connect', {tool: 'cc', model: 'claude-sonnet-5-5'}),"
        "             call('restore_all', {}),"
        "             call('connect', {tool: 'cx', model: 'gpt-6.1-sol'})])"
        "  .then(async (replies) => { finished = true; await poll; done({replies, statuses}); });");
    const Json& replies = result["replies"];
    ASSERT_EQ(replies[0], "null") << replies.dump();
    ASSERT_EQ(replies[2], "null") << replies.dump();
    ASSERT_GE(result["statuses"].size(), 1u);
    for (const auto& text : result["statuses"]) {
      ASSERT_FALSE(text.get<std::string>().starts_with("rejected")) << text;
      const Json states = Json::parse(text.get<std::string>());
      ASSERT_EQ(states.size(), 10u);
      for (const auto& state : states) {
        const Json flag = state["flag"];
        EXPECT_TRUE(flag.is_null() || flag == "drift") << state.dump();
        if (state["id"] == "cc" || state["id"] == "cx")
          seen.insert(state["id"].get<std::string>() + (state["connected"] == true ? " connected " : " not connected ") +
                      (flag.is_null() ? "" : flag.get<std::string>()));
      }
      ++statuses;
    }
    ASSERT_TRUE(app.call("restore_all").ok);
    EXPECT_EQ(read_if_there(cc), cc_original);
    EXPECT_EQ(read_if_there(cx), cx_original);
  }
  // Which states the statuses met shows that they were taken while the files changed
  // (the order of the three operations varies, so no one state is certain).
  std::cout << "[ tools    ] " << statuses << " statuses taken during the writes; seen: " << testing::PrintToString(seen)
            << "\n";
  (void)secret_delete(kTestKeyringItem);
}

// What the user and the tools add inside the values we write whole survives a restore
// and a key removal in the window; our entries, the key and our address leave every file.
TEST(ToolCommandsInTheWindow, TheUsersOwnEntriesSurviveRestoreAndKeyRemoval) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  offer_two_models(service);
  test::TempDir home;
  const fs::path library = home / "Library/Application Support/Claude-3p/configLibrary";
  const fs::path meta = library / "_meta.json";
  const fs::path models = home / ".codebuddy/models.json";
  test::write_file(meta, R"({"entries":[{"id":"corp","name":"Corp"}],"appliedId":"corp"})");
  test::write_file(library / "corp.json", R"({"inferenceProvider":"gateway"})");
  test::write_file(models, R"({"models":[{"id":"local-qwen","apiKey":"lm"}]})");

  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);
  for (const char* tool : {"cd", "wb"})
    ASSERT_EQ(app.call("connect", {{"tool", tool}, {"model", "claude-sonnet-5-5"}}).value, nullptr) << tool;

  // The user adds and applies an entry of their own; WorkBuddy adds a model of its own.
  Json index = Json::parse(test::read_file(meta));
  index["entries"].push_back(Json::parse(R"({"id":"mine2","name":"Mine"})"));
  index["appliedId"] = "mine2";
  test::write_file(meta, index.dump());
  test::write_file(library / "mine2.json", R"({"inferenceProvider":"bedrock"})");
  Json list = Json::parse(test::read_file(models));
  list["models"].push_back(Json::parse(R"({"id":"tool-own","apiKey":"own"})"));
  test::write_file(models, list.dump());
  // A model update of Claude Desktop in between: the user's entry is not ours to drop.
  ASSERT_EQ(app.call("connect", {{"tool", "cd"}, {"model", "claude-sonnet-5-5"}, {"updateModel", true}}).value, nullptr);

  const CallResult removed = app.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.value.dump();
  EXPECT_EQ(removed.value, Json::parse("{\"kept\":[\"~/.codebuddy/models.json \u2192 models\"],\"failed\":[]}"));
  EXPECT_EQ(Json::parse(test::read_file(meta)),
            Json::parse(R"({"entries":[{"id":"corp","name":"Corp"},{"id":"mine2","name":"Mine"}],"appliedId":"mine2"})"));
  EXPECT_TRUE(fs::exists(library / "mine2.json"));
  EXPECT_EQ(Json::parse(test::read_file(models)),
            Json::parse(R"({"models":[{"id":"local-qwen","apiKey":"lm"},{"id":"tool-own","apiKey":"own"}]})"));
  expect_no_key_or_origin(home.path(), service.origin());
  (void)secret_delete(kTestKeyringItem);
}

// After the user picked other models of ours, renamed and copied entries of ours and
// added their own, key removal in the window leaves every tool as it was before: the
// models go back with our provider, our entries leave whatever the user made of them,
// the user's entry that connect replaced is back in its place, and the key is deleted.
TEST(ToolCommandsInTheWindow, KeyRemovalLeavesNoModelOrEntryOfOursBehind) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  offer_two_models(service);
  test::TempDir home;
  const fs::path models = home / ".codebuddy/models.json";
  const fs::path opencode = home / ".config/opencode/opencode.json";
  const fs::path kimi = home / ".kimi-code/config.toml";
  const fs::path codex = home / ".codex/config.toml";
  const fs::path meta = home / "Library/Application Support/Claude-3p/configLibrary/_meta.json";
  const std::string kimi_before = "default_model = \"moonshot/kimi-k2\"\n\n[providers.moonshot]\ntype = \"kimi\"\n";
  const std::string codex_before = "model = \"o4-mini\"\n";
  const std::string meta_before = R"({"entries":[{"id":"corp","name":"Corp"}],"appliedId":"corp"})";
  test::write_file(models, R"({"models":[{"id":"my-qwen","apiKey":"lm"},{"id":"gpt-6.1-sol","apiKey":"own"}]})");
  test::write_file(opencode, R"({"model":"ollama/qwen3"})");
  test::write_file(kimi, kimi_before);
  test::write_file(codex, codex_before);
  test::write_file(meta, meta_before);

  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);
  for (const auto& [tool, model] : {std::pair{"wb", "claude-sonnet-5-5"}, std::pair{"oc", "claude-sonnet-5-5"},
                                    std::pair{"km", "gpt-6.1-sol"}, std::pair{"cx", "gpt-6.1-sol"},
                                    std::pair{"cd", "claude-sonnet-5-5"}})
    ASSERT_EQ(app.call("connect", {{"tool", tool}, {"model", model}}).value, nullptr) << tool;

  Json list = Json::parse(test::read_file(models));
  list["models"][1]["name"] = "Sonnet (relay)";
  list["models"].push_back(list["models"][2]);
  list["models"].back()["name"] = "GPT (copy)";
  list["models"].push_back(Json::parse(R"({"id":"my-llama","apiKey":"ll"})"));
  test::write_file(models, list.dump(2));
  Json config = Json::parse(test::read_file(opencode));
  config["model"] = "vellumcrest/gpt-6.1-sol";
  test::write_file(opencode, config.dump(2));
  const auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  test::write_file(kimi, replace(test::read_file(kimi), "\"vellumcrest/gpt-6.1-sol\"\n", "\"vellumcrest/claude-sonnet-5-5\"\n"));
  test::write_file(codex, replace(test::read_file(codex), "model = \"gpt-6.1-sol\"", "model = \"claude-sonnet-5-5\""));
  Json index = Json::parse(test::read_file(meta));
  index["entries"][1]["name"] = "Relay";
  test::write_file(meta, index.dump());

  const CallResult removed = app.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.value.dump();
  EXPECT_EQ(removed.value, Json::parse("{\"kept\":[\"~/.codebuddy/models.json \u2192 models\"],\"failed\":[]}"));
  EXPECT_EQ(Json::parse(test::read_file(models)),
            Json::parse(R"({"models":[{"id":"my-qwen","apiKey":"lm"},{"id":"gpt-6.1-sol","apiKey":"own"},)"
                        R"({"id":"my-llama","apiKey":"ll"}]})"));
  EXPECT_EQ(Json::parse(test::read_file(opencode)), Json::parse(R"({"model":"ollama/qwen3"})"));
  EXPECT_EQ(test::read_file(kimi), kimi_before);
  EXPECT_EQ(test::read_file(codex), codex_before);
  EXPECT_EQ(Json::parse(test::read_file(meta)), Json::parse(meta_before));
  expect_no_key_or_origin(home.path(), service.origin());
  const auto stored = secret_read(kTestKeyringItem);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, std::nullopt);
}

}  // namespace
}  // namespace vc::e2e

// Inspection of one tool over real files under a temporary home: which flag, detail,
// line, model and files each situation gives, and the order the checks run in.
#include "core/tools/inspect_tool.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/rules/writable_tools.hpp"
#include "core/tools/display_path.hpp"
#include "support/unprivileged.hpp"
#include "unit/status/status_home.hpp"

namespace vc {
namespace {

using test::StatusHome;
namespace fs = std::filesystem;

// The fields a case pins, as one comparable text.
std::string summary(const ToolInspection& i) {
  std::string s = i.connected ? "connected" : "unconnected";
  s += " flag=" + std::string(i.flag ? tool_flag_word(*i.flag) : "-");
  s += " detail=" + i.detail.value_or("-");
  s += " line=" + std::to_string(i.line);
  s += " model=" + i.model.value_or("-");
  return s;
}

struct Case {
  const char* name;
  std::string tool;
  std::function<void(StatusHome&)> setup;
  std::string expected;  // summary()
};

void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusHome h;
    c.setup(h);
    EXPECT_EQ(summary(h.inspect(c.tool)), c.expected);
  }
}

const std::string kClean = "unconnected flag=- detail=- line=0 model=-";

TEST(InspectTool, KindsInstallationAndFiles) {
  StatusHome h;
  for (const auto code : kToolCodes) {
    SCOPED_TRACE(std::string(code));
    const ToolInspection before = h.inspect(code);
    EXPECT_EQ(before.id, code);
    EXPECT_FALSE(before.installed);
    h.install(code);
    const ToolInspection i = h.inspect(code);
    EXPECT_TRUE(i.installed);
    EXPECT_EQ(summary(i), kClean);
    EXPECT_FALSE(i.outdated);
    const bool writable = code != "ch" && code != "ag" && code != "ds";
    EXPECT_EQ(i.kind, writable ? "write" : code == "ch" ? "import" : "guide");
    EXPECT_EQ(i.files.empty(), !writable);
  }
  EXPECT_EQ(h.inspect("cx").files, (std::vector<std::string>{"~/.codex/config.toml"}));
  EXPECT_EQ(h.inspect("gm").files, (std::vector<std::string>{"~/.gemini/.env", "~/.gemini/settings.json"}));
  EXPECT_EQ(h.inspect("cd").files,
            (std::vector<std::string>{
                "~/Library/Application Support/Claude-3p/claude_desktop_config.json",
                "~/Library/Application Support/Claude-3p/configLibrary/b3691134-cde5-4cb1-9a63-94fe7eae68f4.json",
                "~/Library/Application Support/Claude-3p/configLibrary/_meta.json"}));
}

TEST(InspectTool, ImportAndGuideToolsCarryNothingWhateverTheDiskHolds) {
  StatusHome h;
  h.rules.blocked = {{"ch", {"1.1.0"}}, {"ag", {"1.1.0"}}, {"ds", {"1.1.0"}}};
  for (const char* code : {"ch", "ag", "ds"}) {
    test::write_file(h.data / "records" / (std::string(code) + ".json"), "{broken");
    EXPECT_EQ(summary(h.inspect(code)), kClean) << code;
    EXPECT_TRUE(h.inspect(code).files.empty());
  }
}

TEST(InspectTool, ManagedConfiguration) {
  const std::string mdm = "unconnected flag=mdm detail=- line=0 model=-";
  const char* cc_managed = "Library/Application Support/ClaudeCode/managed-settings.json";
  const char* gm_managed = "Library/Application Support/GeminiCli/settings.json";
  const char* oc_dir = "Library/Application Support/opencode/";
  const char* prefs = "Library/Managed Preferences/";
  run_cases({
      {"cc: base URL set by the administrator", "cc",
       [&](StatusHome& h) { test::write_file(h.system(cc_managed), R"({"env":{"ANTHROPIC_BASE_URL":"https://x"}})"); }, mdm},
      {"cc: a null auth token still counts", "cc",
       [&](StatusHome& h) { test::write_file(h.system(cc_managed), R"({"env":{"ANTHROPIC_AUTH_TOKEN":null}})"); }, mdm},
      {"cc: API key", "cc",
       [&](StatusHome& h) { test::write_file(h.system(cc_managed), R"({"env":{"ANTHROPIC_API_KEY":1}})"); }, mdm},
      {"cc: forced login method", "cc",
       [&](StatusHome& h) { test::write_file(h.system(cc_managed), "// managed\n{\"forceLoginMethod\":\"claudeai\",}"); },
       mdm},
      {"cc: other managed settings do not count", "cc",
       [&](StatusHome& h) { test::write_file(h.system(cc_managed), R"({"env":{"OTHER":"1"},"permissions":{}})"); },
       kClean},
      {"cc: an unparsable managed file does not count", "cc",
       [&](StatusHome& h) { test::write_file(h.system(cc_managed), R"({"forceLoginMethod":)"); }, kClean},
      {"cc: a managed path that is a folder does not count", "cc",
       [&](StatusHome& h) { fs::create_directories(h.system(cc_managed)); }, kClean},
      {"cc: the file in the home folder is not the managed one", "cc",
       [&](StatusHome& h) { test::write_file(h.home(cc_managed), R"({"forceLoginMethod":"x"})"); }, kClean},
      {"cx: the managed file exists, whatever it holds", "cx",
       [](StatusHome& h) { test::write_file(h.system("etc/codex/managed_config.toml"), "not toml ["); }, mdm},
      {"cx: even as a folder", "cx", [](StatusHome& h) { fs::create_directories(h.system("etc/codex/managed_config.toml")); },
       mdm},
      {"cx: a dangling link does not exist", "cx",
       [](StatusHome& h) { h.link(h.tmp / "gone", h.system("etc/codex/managed_config.toml")); }, kClean},
      {"oc: model in opencode.json", "oc",
       [&](StatusHome& h) { test::write_file(h.system(oc_dir) / "opencode.json", R"({"model":"x/y"})"); }, mdm},
      {"oc: enabled providers in opencode.jsonc", "oc",
       [&](StatusHome& h) {
         test::write_file(h.system(oc_dir) / "opencode.json", R"({"theme":"x"})");
         test::write_file(h.system(oc_dir) / "opencode.jsonc", "{\n  // only ours\n  \"enabled_providers\": [],\n}");
       },
       mdm},
      {"oc: neither key", "oc",
       [&](StatusHome& h) { test::write_file(h.system(oc_dir) / "opencode.jsonc", R"({"theme":"x"})"); }, kClean},
      {"cd: the preference file in the folder", "cd",
       [&](StatusHome& h) { test::write_file(h.system(prefs) / "com.anthropic.claudefordesktop.plist", ""); }, mdm},
      {"cd: any user's preference file", "cd",
       [&](StatusHome& h) {
         test::write_file(h.system(prefs) / "someone" / "other.plist", "");
         test::write_file(h.system(prefs) / "admin" / "com.anthropic.claudefordesktop.plist", "");
       },
       mdm},
      {"cd: another application's preferences", "cd",
       [&](StatusHome& h) { test::write_file(h.system(prefs) / "admin" / "com.example.plist", ""); }, kClean},
      {"gm: security.auth set", "gm",
       [&](StatusHome& h) { test::write_file(h.system(gm_managed), R"({"security":{"auth":{"enforcedType":"x"}}})"); },
       mdm},
      {"gm: security without auth", "gm",
       [&](StatusHome& h) { test::write_file(h.system(gm_managed), R"({"security":{"other":1}})"); }, kClean},
      {"km is never managed", "km",
       [](StatusHome& h) { test::write_file(h.system("etc/codex/managed_config.toml"), ""); }, kClean},
  });
}

TEST(InspectTool, UnconnectedChecksRunInOrder) {
  const char* cc_managed = "Library/Application Support/ClaudeCode/managed-settings.json";
  const auto block = [](StatusHome& h, const char* tool) { h.rules.blocked[tool] = {"1.0.9", "1.1.0"}; };
  run_cases({
      {"mdm before blocked", "cc",
       [&](StatusHome& h) {
         test::write_file(h.system(cc_managed), R"({"forceLoginMethod":"x"})");
         block(h, "cc");
       },
       "unconnected flag=mdm detail=- line=0 model=-"},
      {"blocked before a parse error", "gm",
       [&](StatusHome& h) {
         block(h, "gm");
         h.write("gm", 1, "{\n\"model\": }\n");
       },
       "unconnected flag=blocked detail=- line=0 model=-"},
      {"only the exact running version blocks", "gm",
       [&](StatusHome& h) { h.rules.blocked["gm"] = {"1.1.0 ", "v1.1.0", "1.1"}; }, kClean},
      {"another tool's block does not count", "gm", [&](StatusHome& h) { block(h, "cc"); }, kClean},
      {"parse before other service", "gm",
       [](StatusHome& h) {
         h.write("gm", 0, "GOOGLE_GEMINI_BASE_URL=https://elsewhere.example\n");
         h.write("gm", 1, "{\n  \"a\": 1,\n  \"b\": [\n}\n");
       },
       "unconnected flag=parse detail=~/.gemini/settings.json line=4 model=-"},
      {"parse names the first broken file in catalogue order", "cd",
       [](StatusHome& h) {
         h.write("cd", 1, "{\"a\":\n\n\n");
         h.write("cd", 2, "{,}");
       },
       "unconnected flag=parse detail=~/Library/Application Support/Claude-3p/configLibrary/"
       "b3691134-cde5-4cb1-9a63-94fe7eae68f4.json line=4 model=-"},
      {"a TOML syntax error gives its line", "cx",
       [](StatusHome& h) { h.write("cx", 0, "# mine\nmodel = \"o3\"\n\n[profiles\n"); },
       "unconnected flag=parse detail=~/.codex/config.toml line=4 model=-"},
      {"a JSON root that is not an object gives line 0", "cc", [](StatusHome& h) { h.write("cc", 0, "[1, 2]\n"); },
       "unconnected flag=parse detail=~/.claude/settings.json line=0 model=-"},
      {"invalid UTF-8 is a parse error on its line", "wb",
       [](StatusHome& h) { h.write("wb", 0, "{\n\"models\": [\"\xff\"]}\n"); },
       "unconnected flag=parse detail=~/.codebuddy/models.json line=2 model=-"},
      {"an empty file parses", "cc", [](StatusHome& h) { h.write("cc", 0, ""); }, kClean},
  });
}

TEST(InspectTool, UnconnectedFilesThatCannotBeReadArePassedOver) {
  StatusHome h;
  // A folder, a FIFO and a dangling link in the place of a configuration file: no flag,
  // and no read that blocks.
  fs::create_directories(h.file("cc"));
  fs::create_directories(h.file("cx").parent_path());
  ASSERT_EQ(::mkfifo(h.file("cx").c_str(), 0600), 0);
  h.link(h.tmp / "gone", h.file("oc"));
  h.touch(h.file("km"), fs::perms(0), "not = [toml");
  test::AsOrdinaryUser user(h.tmp);
  for (const char* tool : {"cc", "cx", "oc", "km"}) EXPECT_EQ(summary(h.inspect(tool)), kClean) << tool;
}

TEST(InspectTool, OtherService) {
  const auto cc_url = [](const char* url) {
    return [=](StatusHome& h) { h.write("cc", 0, std::string(R"({"env":{"ANTHROPIC_BASE_URL":")") + url + "\"}}"); };
  };
  const auto other = [](const char* host) { return std::string("unconnected flag=other detail=") + host + " line=0 model=-"; };
  const std::string meta = R"({"appliedId":"APPLIED"})";
  const auto cd_entry = [&](const std::string& id, const std::string& url) {
    return [=](StatusHome& h) {
      h.write("cd", 2, R"({"appliedId":")" + id + "\"}");
      test::write_file(h.file("cd", 2).parent_path() / (id + ".json"),
                       R"({"inferenceGatewayBaseUrl":")" + url + "\"}");
    };
  };
  run_cases({
      {"cc: the service's domain", "cc", cc_url("https://vellumcrest.ai"), kClean},
      {"cc: a subdomain of the service", "cc", cc_url("https://api.eu.vellumcrest.ai/v1"), kClean},
      {"cc: upper case and a port", "cc", cc_url("HTTPS://API.VellumCrest.AI:8443/"), kClean},
      {"cc: Anthropic's API", "cc", cc_url("https://api.anthropic.com"), kClean},
      {"cc: a name that merely ends with the domain", "cc", cc_url("https://evilvellumcrest.ai"),
       other("evilvellumcrest.ai")},
      {"cc: the domain as a subdomain of another", "cc", cc_url("https://vellumcrest.ai.example.com"),
       other("vellumcrest.ai.example.com")},
      {"cc: an unrelated host, lower-cased, without its port", "cc", cc_url("https://Relay.Example.COM:444/api"),
       other("relay.example.com")},
      {"cc: user information names no host", "cc", cc_url("https://api.vellumcrest.ai@relay.example.com/"),
       other("relay.example.com")},
      {"cc: a backslash ends the host", "cc", cc_url("https://relay.example.com\\\\@api.vellumcrest.ai/"),
       other("relay.example.com")},
      {"cc: an IP address", "cc", cc_url("http://10.0.0.7:8080"), other("10.0.0.7")},
      {"cc: not a URL", "cc", cc_url("relay.example.com"), kClean},
      {"cc: a URL without a host", "cc", cc_url("mailto:me@relay.example.com"), kClean},
      {"cc: an empty text", "cc", cc_url(""), kClean},
      {"cc: not a string", "cc", [](StatusHome& h) { h.write("cc", 0, R"({"env":{"ANTHROPIC_BASE_URL":42}})"); },
       kClean},
      {"cx: a provider without a table", "cx", [](StatusHome& h) { h.write("cx", 0, "model_provider = \"oss\"\n"); },
       other("oss")},
      {"cx: a provider table without base_url", "cx",
       [](StatusHome& h) { h.write("cx", 0, "model_provider = \"az\"\n[model_providers.az]\nname = \"Azure\"\n"); },
       other("az")},
      {"cx: a provider with an outside base_url", "cx",
       [](StatusHome& h) {
         h.write("cx", 0, "model_provider = \"az\"\n[model_providers.az]\nbase_url = \"https://me.openai.azure.com/v1\"\n");
       },
       other("me.openai.azure.com")},
      {"cx: a provider pointing at OpenAI's API", "cx",
       [](StatusHome& h) {
         h.write("cx", 0, "model_provider = \"p\"\n[model_providers.p]\nbase_url = \"https://api.openai.com/v1\"\n");
       },
       kClean},
      {"cx: a base_url that is not a string", "cx",
       [](StatusHome& h) { h.write("cx", 0, "model_provider = \"p\"\n[model_providers.p]\nbase_url = 3\n"); }, kClean},
      {"cx: openai itself", "cx", [](StatusHome& h) { h.write("cx", 0, "model_provider = \"openai\"\n"); }, kClean},
      {"cx: OpenAI in another case is a provider name", "cx",
       [](StatusHome& h) { h.write("cx", 0, "model_provider = \"OpenAI\"\n"); }, other("OpenAI")},
      {"cx: no provider chosen", "cx",
       [](StatusHome& h) { h.write("cx", 0, "[model_providers.az]\nbase_url = \"https://x.example\"\n"); }, kClean},
      {"gm: the .env base URL", "gm",
       [](StatusHome& h) { h.write("gm", 0, "# mine\nexport GOOGLE_GEMINI_BASE_URL=\"https://gw.example.net/\"\n"); },
       other("gw.example.net")},
      {"gm: a quoted base URL with a comment after it", "gm",
       [](StatusHome& h) {
         h.write("gm", 0, "GOOGLE_GEMINI_BASE_URL=\"https://corp-proxy.example/gemini\" # corp\n");
       },
       other("corp-proxy.example")},
      {"gm: the same in single quotes", "gm",
       [](StatusHome& h) { h.write("gm", 0, "GOOGLE_GEMINI_BASE_URL='https://corp-proxy.example/gemini'\t# corp\n"); },
       other("corp-proxy.example")},
      {"gm: Google's API", "gm",
       [](StatusHome& h) {
         h.write("gm", 0, "GOOGLE_GEMINI_BASE_URL=https://generativelanguage.googleapis.com\n");
       },
       kClean},
      {"cd: the applied entry's gateway", "cd", cd_entry("abc-123", "https://gw.corp.example/"), other("gw.corp.example")},
      {"cd: the applied entry points at the service", "cd", cd_entry("abc-123", "https://api.vellumcrest.ai"), kClean},
      {"cd: an applied id with a full stop is not followed", "cd", cd_entry("..", "https://gw.corp.example/"), kClean},
      {"cd: an applied id with a slash is not followed", "cd",
       [](StatusHome& h) {
         h.write("cd", 2, R"({"appliedId":"sub/x"})");
         test::write_file(h.file("cd", 2).parent_path() / "sub" / "x.json",
                          R"({"inferenceGatewayBaseUrl":"https://gw.corp.example"})");
       },
       kClean},
      {"cd: an applied id with a backslash is not followed", "cd", cd_entry("a\\\\b", "https://gw.corp.example/"),
       kClean},
      {"cd: the applied entry is missing", "cd", [=](StatusHome& h) { h.write("cd", 2, meta); }, kClean},
      {"oc never names another service", "oc",
       [](StatusHome& h) { h.write("oc", 0, R"({"provider":{"x":{"options":{"baseURL":"https://gw.example"}}}})"); },
       kClean},
  });
}

TEST(InspectTool, ConnectedToolAsWritten) {
  for (const auto code : kWritableTools) {
    SCOPED_TRACE(std::string(code));
    StatusHome h;
    h.install(code);
    const Record record = h.connect(code, code == std::string("gm") ? "gemini-3-pro" : "claude-sonnet-5-5");
    const ToolInspection i = h.inspect(code);
    EXPECT_EQ(summary(i), "connected flag=- detail=- line=0 model=" + record.model);
    EXPECT_TRUE(i.installed);
    std::vector<std::string> files;
    for (const auto& f : record.files) files.push_back(display_path(h.env, f.path));
    EXPECT_EQ(i.files, files);
  }
}

TEST(InspectTool, ConnectedChecks) {
  const char* cc_managed = "Library/Application Support/ClaudeCode/managed-settings.json";
  const auto edit_file = [](StatusHome& h, const char* tool, std::size_t n, const std::string& from,
                            const std::string& to) {
    std::string text = test::read_file(h.file(tool, n));
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
    test::write_file(h.file(tool, n), text);
  };
  run_cases({
      {"the managed file is no longer looked at", "cx",
       [](StatusHome& h) {
         h.connect("cx", "gpt-6");
         test::write_file(h.system("etc/codex/managed_config.toml"), "");
       },
       "connected flag=- detail=- line=0 model=gpt-6"},
      {"nor another service", "cc",
       [&](StatusHome& h) {
         h.connect("cc", "claude-a");
         test::write_file(h.system(cc_managed), R"({"forceLoginMethod":"x"})");
       },
       "connected flag=- detail=- line=0 model=claude-a"},
      {"a deleted file has drifted", "cc",
       [](StatusHome& h) {
         h.connect("cc", "claude-a");
         fs::remove(h.file("cc"));
       },
       "connected flag=drift detail=- line=0 model=claude-a"},
      {"a changed value of ours has drifted; the model stays the recorded one", "cx",
       [&](StatusHome& h) {
         h.connect("cx", "gpt-6");
         edit_file(h, "cx", 0, "https://api.vellumcrest.ai/v1", "https://relay.example.com/v1");
         edit_file(h, "cx", 0, "model = \"gpt-6\"", "model = \"gpt-7\"");
       },
       "connected flag=drift detail=- line=0 model=gpt-6"},
      {"a changed follow key is no drift, and names the model", "cx",
       [&](StatusHome& h) {
         h.connect("cx", "gpt-6");
         edit_file(h, "cx", 0, "model = \"gpt-6\"", "model = \"gpt-7\"");
       },
       "connected flag=- detail=- line=0 model=gpt-7"},
      {"a key we removed that the user put back is no drift", "cx",
       [&](StatusHome& h) {
         h.write("cx", 0, "review_model = \"o3\"\n");
         h.connect("cx", "gpt-6");
         std::string text = test::read_file(h.file("cx"));
         test::write_file(h.file("cx"), "review_model = \"o4\"\n" + text);
       },
       "connected flag=- detail=- line=0 model=gpt-6"},
      {"the user's own keys beside ours are no drift", "cc",
       [&](StatusHome& h) {
         h.write("cc", 0, "{\n  // mine\n  \"theme\": \"dark\"\n}\n");
         h.connect("cc", "claude-a");
         edit_file(h, "cc", 0, "\"theme\": \"dark\"", "\"theme\": \"light\", \"extra\": [1]");
       },
       "connected flag=- detail=- line=0 model=claude-a"},
      {"a member order changed by the tool is no drift", "oc",
       [&](StatusHome& h) {
         h.connect("oc", "claude-a");
         edit_file(h, "oc", 0, "\"name\": \"Vellumcrest\",", "");
         edit_file(h, "oc", 0, "\"models\": {", "\"name\": \"Vellumcrest\", \"models\": {");
       },
       "connected flag=- detail=- line=0 model=claude-a"},
      {"an unparsable file: parse with its line, the recorded model, no blocked test", "gm",
       [&](StatusHome& h) {
         h.connect("gm", "gemini-3-pro");
         edit_file(h, "gm", 1, "\"model\": {", "\"model\": {{");
         h.rules.blocked["gm"] = {"1.1.0"};
       },
       "connected flag=parse detail=~/.gemini/settings.json line=7 model=gemini-3-pro"},
      {"a file made a folder", "km",
       [](StatusHome& h) {
         h.connect("km", "kimi-k3");
         fs::remove(h.file("km"));
         fs::create_directories(h.file("km"));
       },
       "connected flag=io detail=~/.kimi-code/config.toml line=0 model=kimi-k3"},
      {"a FIFO in the file's place is io, not a wait", "km",
       [](StatusHome& h) {
         h.connect("km", "kimi-k3");
         fs::remove(h.file("km"));
         ASSERT_EQ(::mkfifo(h.file("km").c_str(), 0600), 0);
       },
       "connected flag=io detail=~/.kimi-code/config.toml line=0 model=kimi-k3"},
      {"a dangling link reads as a missing file", "km",
       [](StatusHome& h) {
         h.connect("km", "kimi-k3");
         fs::remove(h.file("km"));
         h.link(h.tmp / "gone", h.file("km"));
       },
       "connected flag=drift detail=- line=0 model=kimi-k3"},
      {"the first problem in record order ends the checks", "gm",
       [&](StatusHome& h) {
         h.connect("gm", "gemini-3-pro");
         fs::remove(h.file("gm", 0));
         h.write("gm", 1, "{");
       },
       "connected flag=drift detail=- line=0 model=gemini-3-pro"},
      {"blocked once nothing else was found", "gm",
       [](StatusHome& h) {
         h.connect("gm", "gemini-3-pro");
         h.rules.blocked["gm"] = {"1.1.0"};
       },
       "connected flag=blocked detail=- line=0 model=gemini-3-pro"},
      {"drift wins over blocked", "gm",
       [](StatusHome& h) {
         h.connect("gm", "gemini-3-pro");
         fs::remove(h.file("gm", 0));
         h.rules.blocked["gm"] = {"1.1.0"};
       },
       "connected flag=drift detail=- line=0 model=gemini-3-pro"},
  });
}

TEST(InspectTool, ModelReadFromTheToolsFile) {
  const auto with_model = [](const char* tool, std::size_t n, const std::string& from, std::string to) {
    return [=](StatusHome& h) {
      std::string text = test::read_file(h.file(tool, n));
      const auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << text;
      text.replace(at, from.size(), to);
      test::write_file(h.file(tool, n), text);
    };
  };
  const auto connected = [](const char* tool, const char* model, std::function<void(StatusHome&)> then) {
    return [=](StatusHome& h) {
      h.connect(tool, model);
      then(h);
    };
  };
  run_cases({
      {"oc: the brand prefix is removed", "oc",
       connected("oc", "claude-a", with_model("oc", 0, "\"vellumcrest/claude-a\"", "\"vellumcrest/claude-sonnet-5-5\"")),
       "connected flag=- detail=- line=0 model=claude-sonnet-5-5"},
      {"oc: a model without the prefix is shown as written", "oc",
       connected("oc", "claude-a", with_model("oc", 0, "\"vellumcrest/claude-a\"", "\"anthropic/claude-x\"")),
       "connected flag=- detail=- line=0 model=anthropic/claude-x"},
      {"oc: only a leading prefix is removed", "oc",
       connected("oc", "claude-a", with_model("oc", 0, "\"vellumcrest/claude-a\"", "\"x/vellumcrest/claude-b\"")),
       "connected flag=- detail=- line=0 model=x/vellumcrest/claude-b"},
      {"oc: a numeric model leaves the recorded one", "oc",
       connected("oc", "claude-a", with_model("oc", 0, "\"vellumcrest/claude-a\"", "5")),
       "connected flag=- detail=- line=0 model=claude-a"},
      {"oc: a removed model key leaves the recorded one", "oc",
       connected("oc", "claude-a", with_model("oc", 0, "\"model\": \"vellumcrest/claude-a\",", "")),
       "connected flag=- detail=- line=0 model=claude-a"},
      {"km: default_model", "km",
       connected("km", "kimi-k3", with_model("km", 0, "default_model = \"vellumcrest/kimi-k3\"",
                                             "default_model = \"vellumcrest/kimi-k4\"")),
       "connected flag=- detail=- line=0 model=kimi-k4"},
      {"cx: model", "cx", connected("cx", "gpt-6", with_model("cx", 0, "model = \"gpt-6\"", "model = \"vellumcrest/gpt-5\"")),
       "connected flag=- detail=- line=0 model=gpt-5"},
      {"gm: model.name in the second file", "gm",
       connected("gm", "gemini-3-pro", with_model("gm", 1, "\"gemini-3-pro\"", "\"gemini-3-flash\"")),
       "connected flag=- detail=- line=0 model=gemini-3-flash"},
      {"cc always shows the recorded model", "cc",
       connected("cc", "claude-a", with_model("cc", 0, "{", "{\"model\": \"opus\", ")),
       "connected flag=- detail=- line=0 model=claude-a"},
  });
}

TEST(InspectTool, DamagedRecords) {
  const std::string damaged = "unconnected flag=record detail=- line=0 model=-";
  const auto record_text = [](const std::string& text) {
    return [=](StatusHome& h) {
      h.connect("cx", "gpt-6");
      test::write_file(h.data / "records" / "cx.json", text);
    };
  };
  std::vector<Case> cases = {
      {"not JSON", "cx", record_text("{broken"), damaged},
      {"empty", "cx", record_text(""), damaged},
      {"JSON but not a record", "cx", record_text(R"({"tool":"cx"})"), damaged},
      {"another tool's record", "cx",
       [](StatusHome& h) {
         h.connect("cc", "claude-sonnet-5-5");
         test::write_file(h.data / "records" / "cx.json", test::read_file(h.data / "records" / "cc.json"));
       },
       damaged},
      {"a folder", "cx",
       [](StatusHome& h) { fs::create_directories(h.data / "records" / "cx.json"); }, damaged},
      {"a FIFO", "cx",
       [](StatusHome& h) {
         fs::create_directories(h.data / "records");
         ASSERT_EQ(::mkfifo((h.data / "records" / "cx.json").c_str(), 0600), 0);
       },
       damaged},
      {"records is a file", "cx", [](StatusHome& h) { test::write_file(h.data / "records", ""); }, damaged},
  };
  run_cases(cases);

  // Cut short at any length: never a crash, never connected, the catalogue's files.
  StatusHome h;
  h.connect("cx", "gpt-6");
  const fs::path record = h.data / "records" / "cx.json";
  const std::string whole = test::read_file(record);
  for (std::size_t n = 0; n < whole.size(); n += n < 200 ? 1 : 23) {
    test::write_file(record, whole.substr(0, n));
    const ToolInspection i = h.inspect("cx");
    ASSERT_EQ(summary(i), damaged) << n;
    ASSERT_EQ(i.files, (std::vector<std::string>{"~/.codex/config.toml"}));
  }
}

TEST(InspectTool, UnreadableFilesAsAnOrdinaryUser) {
  StatusHome h;
  h.connect("cc", "claude-a");
  h.connect("cx", "gpt-6");
  fs::permissions(h.file("cc"), fs::perms::none);
  fs::permissions(h.data / "records" / "cx.json", fs::perms::none);
  // Owned by the ordinary user, who may enter every folder but read neither file.
  test::give_to_nobody(h.env.home);
  test::AsOrdinaryUser user(h.tmp);
  EXPECT_EQ(summary(h.inspect("cc")), "connected flag=perm detail=~/.claude/settings.json line=0 model=claude-a");
  EXPECT_EQ(summary(h.inspect("cx")), "unconnected flag=record detail=- line=0 model=-");
}

TEST(InspectTool, RecordedFilesAreShownEvenWhenTheCatalogueMovedOn) {
  StatusHome h;
  h.connect("oc", "claude-a");  // opencode.json
  h.write("oc", 0, "{}");
  test::write_file(h.file("oc").parent_path() / "opencode.jsonc", "{}");
  ASSERT_EQ(h.file("oc").filename(), "opencode.jsonc");
  EXPECT_EQ(h.inspect("oc").files, (std::vector<std::string>{"~/.config/opencode/opencode.json"}));
}

TEST(FileErrorFlag, EachKind) {
  StatusHome h;
  const std::string path = h.home(".codex/config.toml").string();
  struct Row {
    FileError error;
    const char* expected;
  };
  for (const auto& row : std::vector<Row>{
           {FileError::parse(path, 12), "unconnected flag=parse detail=~/.codex/config.toml line=12 model=-"},
           {FileError::permission(path), "unconnected flag=perm detail=~/.codex/config.toml line=0 model=-"},
           {FileError::race(path), "unconnected flag=race detail=~/.codex/config.toml line=0 model=-"},
           {FileError::io("/elsewhere/x.json"), "unconnected flag=io detail=/elsewhere/x.json line=0 model=-"},
           {FileError::record(), "unconnected flag=record detail=- line=0 model=-"},
       }) {
    ToolInspection i;
    file_error_flag(h.env, i, row.error);
    EXPECT_EQ(summary(i), row.expected);
  }
}

}  // namespace
}  // namespace vc

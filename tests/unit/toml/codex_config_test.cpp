// Edit invariants on a real-looking Codex config.toml: after any set or remove the
// text re-parses, the edited path reads back what was written, every other path reads
// back what it held, and only the lines of the edit differ.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toml_fixture.hpp"

namespace vc::toml {
namespace {

using nlohmann::json;
using test::num;
using test::Path;
using test::str;

const char* const kCodexConfig = R"(# Codex configuration
model = "gpt-5-codex"
model_reasoning_effort = "high"   # deliberate
approval_policy = "on-request"

# Where sandboxed commands may write
sandbox_mode = "workspace-write"
notify = ["notify-send", "Codex"]

tui.notifications = true
shell_environment_policy.inherit = "core"

[profiles.fast]
model = "gpt-5-mini"
model_reasoning_effort = "low"

[profiles.deep]
# the slow one
model = "o3"
  approval_policy = "never"  # trust it

[model_providers.ollama]
name = "Ollama"
base_url = "http://localhost:11434/v1"

# MCP servers
[mcp_servers.github]
command = "npx"
args = ["-y", "@modelcontextprotocol/server-github"]
env = { GITHUB_PERSONAL_ACCESS_TOKEN = "ghp_example", LOG = "warn" }

[mcp_servers.files]
command = "npx"
args = [
  "-y",
  "@modelcontextprotocol/server-filesystem",  # the server
  "/home/me/projects",
]
startup_timeout_ms = 20_000
)";

// Every path to a value, with the value in a comparable form.
void leaves(const Item& item, Path& at, std::map<Path, json>& out) {
  if (item.is_table()) {
    for (const auto& [key, child] : item.entries()) {
      at.emplace_back(key);
      leaves(child, at, out);
      at.pop_back();
    }
    return;
  }
  json v;
  switch (item.kind()) {
    case Kind::string: v = *item.string(); break;
    case Kind::integer: v = *item.integer(); break;
    case Kind::floating: v = *item.floating(); break;
    case Kind::boolean: v = *item.boolean(); break;
    case Kind::array: v = json::array({"array", std::string(item.raw())}); break;
    default: v = std::string(item.raw()); break;
  }
  out[at] = v;
}

std::map<Path, json> leaves(const Document& doc) {
  std::map<Path, json> out;
  Path at;
  leaves(doc.root(), at, out);
  return out;
}

bool under(const Path& p, const Path& prefix) {
  return p.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), p.begin());
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t e = s.find('\n', b);
    e = e == std::string::npos ? s.size() : e + 1;
    out.push_back(s.substr(b, e - b));
    b = e;
  }
  return out;
}

// The lines that differ: old[prefix, old.size() - suffix) became new[prefix, new.size() - suffix).
struct LineDiff {
  std::vector<std::string> removed, added;
};

LineDiff diff(const std::string& a, const std::string& b) {
  const auto x = lines(a), y = lines(b);
  std::size_t pre = 0;
  while (pre < x.size() && pre < y.size() && x[pre] == y[pre]) ++pre;
  std::size_t suf = 0;
  while (suf < x.size() - pre && suf < y.size() - pre && x[x.size() - 1 - suf] == y[y.size() - 1 - suf]) ++suf;
  LineDiff d;
  d.removed.assign(x.begin() + static_cast<long>(pre), x.end() - static_cast<long>(suf));
  d.added.assign(y.begin() + static_cast<long>(pre), y.end() - static_cast<long>(suf));
  return d;
}

void expect_others_unchanged(const std::map<Path, json>& before, const Document& after, const Path& edited) {
  const auto now = leaves(after);
  for (const auto& [path, value] : before) {
    if (under(path, edited)) continue;
    auto it = now.find(path);
    ASSERT_NE(it, now.end()) << "lost " << json(path).dump();
    EXPECT_EQ(it->second, value) << json(path).dump();
  }
  for (const auto& [path, value] : now)
    if (!under(path, edited)) {
      EXPECT_TRUE(before.count(path)) << "gained " << json(path).dump();
    }
}

class CodexConfig : public testing::Test {
 protected:
  const std::string text_ = kCodexConfig;
  const std::map<Path, json> before_ = leaves(test::parsed(text_));
};

TEST_F(CodexConfig, ReplacingAnyValueChangesOnlyItsLine) {
  const std::vector<NewValue> values = {str("changed \"value\""), num(7), NewValue{true},
                                        NewValue{NewValue::Table{{"a", num(1)}}}};
  for (const auto& [path, old] : before_) {
    for (const NewValue& v : values) {
      SCOPED_TRACE(json(path).dump());
      Document doc = test::parsed(text_);
      ASSERT_EQ(test::set_path(doc, path, v), std::nullopt);
      const std::string out = doc.render();
      if (out == text_) continue;  // the same value in its default form
      Document again = test::parsed(out);
      auto item = test::get_path(again, path);
      ASSERT_TRUE(item);
      if (auto* s = std::get_if<std::string>(&v.v)) {
        EXPECT_EQ(item->string(), *s);
      }
      if (auto* i = std::get_if<std::int64_t>(&v.v)) {
        EXPECT_EQ(item->integer(), *i);
      }
      if (std::holds_alternative<NewValue::Table>(v.v)) {
        EXPECT_EQ(item->get("a")->integer(), 1);
      }
      expect_others_unchanged(before_, again, path);
      const LineDiff d = diff(text_, out);
      ASSERT_EQ(d.added.size(), 1u) << out;
      // The line keeps everything before the value and everything after it.
      const std::string& line = d.added[0];
      const std::string& first_old = d.removed.front();
      EXPECT_EQ(line.substr(0, line.find('=')), first_old.substr(0, first_old.find('=')));
      const auto comment = d.removed.back().find(" #");
      if (comment != std::string::npos && d.removed.size() == 1) {
        EXPECT_NE(line.find(d.removed.back().substr(comment)), std::string::npos) << line;
      }
    }
  }
}

TEST_F(CodexConfig, RemovingAnyValueTakesOnlyItsLines) {
  for (const auto& [path, old] : before_) {
    SCOPED_TRACE(json(path).dump());
    Document doc = test::parsed(text_);
    ASSERT_TRUE(test::remove_path(doc, path));
    const std::string out = doc.render();
    Document again = test::parsed(out);
    EXPECT_FALSE(test::get_path(again, path));
    expect_others_unchanged(before_, again, path);
    const LineDiff d = diff(text_, out);
    if (path == Path{"mcp_servers", "github", "env", "LOG"} || path == Path{"mcp_servers", "github", "env", "GITHUB_PERSONAL_ACCESS_TOKEN"}) {
      ASSERT_EQ(d.added.size(), 1u);  // an inline member: the line stays, shorter
    } else {
      EXPECT_TRUE(d.added.empty()) << out;
      ASSERT_FALSE(d.removed.empty());
      EXPECT_NE(d.removed.front().find(path.back() + " ="), std::string::npos) << d.removed.front();
    }
  }
}

struct NewKey {
  Path path;
  std::string block;  // the text the edit inserts, in one place
};

// out is text with block inserted at one place.
bool inserted(const std::string& text, const std::string& out, const std::string& block) {
  if (out.size() != text.size() + block.size()) return false;
  std::size_t k = 0;
  while (k < text.size() && text[k] == out[k]) ++k;
  for (std::size_t at = k + 1; at-- > 0 && k - at <= block.size();)
    if (out.compare(0, at, text, 0, at) == 0 && out.compare(at, block.size(), block) == 0 &&
        out.compare(at + block.size(), std::string::npos, text, at, std::string::npos) == 0)
      return true;
  return false;
}

TEST_F(CodexConfig, NewKeysOnlyAddLines) {
  const std::vector<NewKey> cases = {
      {{"review_model"}, "review_model = \"v\"\n"},
      {{"tui", "animations"}, "tui.animations = \"v\"\n"},
      {{"shell_environment_policy", "set", "PATH"}, "shell_environment_policy.set.PATH = \"v\"\n"},
      {{"profiles", "fast", "approval_policy"}, "approval_policy = \"v\"\n"},
      {{"profiles", "deep", "sandbox_mode"}, "  sandbox_mode = \"v\"\n"},
      {{"profiles", "quick", "model"}, "\n[profiles.quick]\nmodel = \"v\"\n"},
      {{"profiles", "timeout"}, "[profiles]\ntimeout = \"v\"\n\n"},
      {{"model_providers", "vellumcrest", "name"}, "\n[model_providers.vellumcrest]\nname = \"v\"\n"},
      {{"mcp_servers", "github", "env", "EXTRA"}, ""},
      {{"mcp_servers", "files", "cwd"}, "cwd = \"v\"\n"},
      {{"history", "persistence"}, "\n[history]\npersistence = \"v\"\n"},
  };
  for (const NewKey& c : cases) {
    SCOPED_TRACE(json(c.path).dump());
    Document doc = test::parsed(text_);
    ASSERT_EQ(test::set_path(doc, c.path, str("v")), std::nullopt);
    const std::string out = doc.render();
    Document again = test::parsed(out);
    ASSERT_TRUE(test::get_path(again, c.path));
    EXPECT_EQ(test::get_path(again, c.path)->string(), "v");
    expect_others_unchanged(before_, again, c.path);
    const LineDiff d = diff(text_, out);
    if (c.block.empty()) {
      ASSERT_EQ(d.added.size(), 1u);  // an inline member: the line grows
      EXPECT_EQ(d.added[0], "env = { GITHUB_PERSONAL_ACCESS_TOKEN = \"ghp_example\", LOG = \"warn\", EXTRA = \"v\" }\n");
    } else {
      EXPECT_TRUE(inserted(text_, out, c.block)) << out;
    }
  }
}

// The edits the Codex plan makes, in its order, on a file that has none of them.
TEST_F(CodexConfig, ProviderPlanLandsInATableOfItsOwn) {
  Document doc = test::parsed(text_);
  ASSERT_EQ(test::set_path(doc, {"model_provider"}, str("vellumcrest")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, {"model"}, str("gpt-6")), std::nullopt);
  EXPECT_FALSE(test::remove_path(doc, {"review_model"}));
  const Path p = {"model_providers", "vellumcrest"};
  auto at = [&](const char* k) { Path x = p; x.push_back(k); return x; };
  ASSERT_EQ(test::set_path(doc, at("name"), str("Vellumcrest")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, at("base_url"), str("https://api.vellumcrest.ai/v1")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, at("wire_api"), str("responses")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, at("experimental_bearer_token"), str("vc-key")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, at("requires_openai_auth"), NewValue{false}), std::nullopt);
  ASSERT_EQ(test::set_path(doc, at("supports_websockets"), NewValue{false}), std::nullopt);
  EXPECT_FALSE(test::remove_path(doc, at("env_key")));
  EXPECT_FALSE(test::remove_path(doc, at("auth")));
  const std::string out = doc.render();
  std::string want = text_;
  want.replace(want.find("model = \"gpt-5-codex\""), 21, "model = \"gpt-6\"");
  want.insert(want.find("\n\n[profiles.fast]") + 1, "model_provider = \"vellumcrest\"\n");
  want.insert(want.find("\n\n# MCP servers") + 1,
              "\n"
              "[model_providers.vellumcrest]\n"
              "name = \"Vellumcrest\"\n"
              "base_url = \"https://api.vellumcrest.ai/v1\"\n"
              "wire_api = \"responses\"\n"
              "experimental_bearer_token = \"vc-key\"\n"
              "requires_openai_auth = false\n"
              "supports_websockets = false\n");
  EXPECT_EQ(out, want);
  Document again = test::parsed(out);
  EXPECT_EQ(test::get_path(again, at("base_url"))->string(), "https://api.vellumcrest.ai/v1");
}

}  // namespace
}  // namespace vc::toml

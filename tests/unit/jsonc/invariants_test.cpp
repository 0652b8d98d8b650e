// Edits on real-looking configuration files: after any set or remove the text parses
// again, the edited path reads back the new value, every other path reads back its old
// value, and the text outside the edited span is unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths.hpp"

namespace vc::jsonc {
namespace {

using test::must_parse;
using test::Path;

const char* const claude_settings = R"json({
  // Managed by hand: see the team wiki before changing.
  "$schema": "https://json.schemastore.org/claude-code-settings.json",
  "model": "claude-sonnet-4-5",
  "env": {
    "ANTHROPIC_BASE_URL": "https://api.example.com", // staging
    "DISABLE_TELEMETRY": "1"
  },
  "permissions": {
    "allow": ["Bash(npm run lint)", "Read(~/.zshrc)"],
    "deny": [
      "Read(./.env)" /* secrets */
    ]
  },

  /* Hooks run in order. */
  "hooks": {
    "PreToolUse": [
      {
        "matcher": "Bash",
        "hooks": [
          { "type": "command", "command": "echo \"pre\" >> ~/.log", "timeout": 30 }
        ]
      }
    ],
    "Stop": []
  },
  "statusLine": {"type": "command", "command": "~/.claude/status.sh"},
  "includeCoAuthoredBy": false,
  "cleanupPeriodDays": 20
}
)json";

const char* const opencode_config = R"json(/* opencode configuration
   kept in the dotfiles repository */
{
  "$schema": "https://opencode.ai/config.json",
  "theme": "opencode",
  "provider": {
    "relay": {
      "npm": "@ai-sdk/openai-compatible",
      "name": "Relay", /* display name */
      "options": {
        "baseURL": "https://relay.example/v1",
        "apiKey": "{env:RELAY_KEY}",
      },
      "models": {
        "gpt-x": { "name": "GPT X" },
        "empty": {},
      },
    },
  },
  "model": "relay/gpt-x",
  "disabled_providers": [
    "openai",
  ],
  // the end
}
)json";

void collect_paths(const Json& v, const Path& prefix, std::vector<Path>& out) {
  for (auto it = v.begin(); it != v.end(); ++it) {
    Path p = prefix;
    p.push_back(it.key());
    out.push_back(p);
    if (it.value().is_object()) collect_paths(it.value(), p, out);
  }
}

std::vector<Path> object_paths(const Json& v, const Path& prefix = {}) {
  std::vector<Path> out{prefix};
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.value().is_object()) {
      Path p = prefix;
      p.push_back(it.key());
      for (Path& q : object_paths(it.value(), p)) out.push_back(std::move(q));
    }
  }
  return out;
}

std::string describe(const Path& p) {
  std::string s;
  for (const auto& seg : p) s += "/" + seg;
  return s;
}

void expect_fresh(const Tree& tree) {
  auto again = parse(tree.text());
  ASSERT_TRUE(again) << again.error().message << "\n" << tree.text();
  EXPECT_TRUE(*again == tree) << "the edited index differs from a fresh parse";
}

// The deepest existing object on the path, and the member (or no_node) at its end.
Id deepest_object(const Tree& tree, const Path& path) {
  Id at = tree.root();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Id next = tree.find_member(at, path[i]);
    if (next == no_node) return at;
    at = next;
  }
  return at;
}

Id last_member(const Tree& tree, Id object) {
  Id last = no_node;
  for (Id c = tree.first_child(object); c != no_node; c = tree.next_sibling(c)) last = c;
  return last;
}

void check_sets(const std::string& file) {
  const std::vector<Json> values = {
      42, -1.25, "sk-new \"value\"", nullptr, Json::object(), Json::array({1, "two"}),
      Json::parse(R"({"nested": {"x": [1, {"y": true}], "z": {}}})"),
  };
  Tree original = must_parse(file);
  const Json before = to_json(original, original.root());
  std::vector<Path> paths;
  collect_paths(before, {}, paths);
  for (Path p : object_paths(before)) {
    p.push_back("new key");
    paths.push_back(p);
  }
  paths.push_back({"brand", "new", "deep"});
  paths.push_back({"env", "ANTHROPIC_MODEL"});

  for (const Path& path : paths) {
    for (const Json& value : values) {
      SCOPED_TRACE(describe(path) + " = " + value.dump());
      Tree tree = must_parse(file);
      const std::string& old = file;
      const Id existing = test::find_path(tree, path);
      // The span the edit may touch.
      std::size_t lo = 0;
      std::size_t hi = 0;
      if (existing != no_node) {
        lo = tree.node(existing).begin;
        hi = tree.node(existing).end;
      } else {
        const Id object = deepest_object(tree, path);
        const Id last = last_member(tree, object);
        lo = last != no_node ? tree.node(last).end : tree.node(object).begin + 1;
        hi = tree.node(object).end - 1;
      }
      ASSERT_TRUE(test::set_path(tree, path, value));
      expect_fresh(tree);

      const std::string& now = tree.text();
      EXPECT_EQ(now.substr(0, lo), old.substr(0, lo));
      ASSERT_GE(now.size(), old.size() - hi);
      EXPECT_EQ(now.substr(now.size() - (old.size() - hi)), old.substr(hi));
      if (existing != no_node) {
        const Id id = test::find_path(tree, path);
        EXPECT_EQ(now, old.substr(0, lo) + std::string(tree.raw(id)) + old.substr(hi));
      }

      EXPECT_EQ(test::get_path(tree, path), value);
      Json expected = before;
      Json* at = &expected;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) at = &(*at)[path[i]];
      (*at)[path.back()] = value;
      EXPECT_EQ(to_json(tree, tree.root()).dump(), expected.dump());
    }
  }
}

void check_removals(const std::string& file) {
  Tree original = must_parse(file);
  const Json before = to_json(original, original.root());
  std::vector<Path> paths;
  collect_paths(before, {}, paths);
  for (const Path& path : paths) {
    SCOPED_TRACE("remove " + describe(path));
    Tree tree = must_parse(file);
    const Id member = test::find_path(tree, path);
    const Id object = tree.parent(member);
    Id prev = no_node;
    for (Id c = tree.first_child(object); c != member; c = tree.next_sibling(c)) prev = c;
    const Id next = tree.next_sibling(member);
    const std::size_t lo = prev != no_node ? tree.node(prev).end : tree.node(object).begin + 1;
    const std::size_t hi = next != no_node ? tree.node(next).key : tree.node(object).end - 1;

    ASSERT_TRUE(test::remove_path(tree, path));
    expect_fresh(tree);
    const std::string& now = tree.text();
    EXPECT_EQ(now.substr(0, lo), file.substr(0, lo));
    EXPECT_EQ(now.substr(now.size() - (file.size() - hi)), file.substr(hi));
    EXPECT_FALSE(test::get_path(tree, path));

    Json expected = before;
    Json* at = &expected;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) at = &(*at)[path[i]];
    at->erase(path.back());
    EXPECT_EQ(to_json(tree, tree.root()).dump(), expected.dump());
  }
}

TEST(JsoncInvariants, ClaudeCodeSettingsWithCommentsAndHooks) {
  check_sets(claude_settings);
  check_removals(claude_settings);
}

TEST(JsoncInvariants, OpencodeConfigWithBlockCommentsAndTrailingCommas) {
  check_sets(opencode_config);
  check_removals(opencode_config);
}

// Edits one after another on files whose lines end both ways: new lines keep getting the
// kind most line breaks were before the first edit, however new lines tip the count,
// removed lines take it back and the root's replacement moves the first break.
TEST(JsoncInvariants, TheUsualLineEndStaysAsTheTextWasRead) {
  const Json many_lines = Json::parse(R"({"a": {"b": [1, 2, 3], "c": {"d": "e"}}, "f": [[], {}]})");
  for (const bool crlf_mostly : {false, true}) {
    SCOPED_TRACE(crlf_mostly ? "CR LF on two lines in three" : "CR LF on one line in three");
    std::string mixed;
    int line = 0;
    for (const char c : std::string(claude_settings)) {
      if (c == '\n' && (line++ % 3 == 0) != crlf_mostly) mixed += '\r';
      mixed += c;
    }
    Tree tree = must_parse(mixed);
    const std::string_view usual = majority_newline(tree.text());
    const auto expect_usual_kept = [&] {
      expect_fresh(tree);
      EXPECT_EQ(tree.newline(), usual);
    };
    const Json before = to_json(tree, tree.root());
    std::vector<Path> paths;
    collect_paths(before, {}, paths);
    for (const Path& path : paths) {
      SCOPED_TRACE("set " + describe(path));
      ASSERT_TRUE(test::set_path(tree, path, many_lines));
      expect_usual_kept();
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
      SCOPED_TRACE("remove " + it.key());
      ASSERT_TRUE(test::remove_path(tree, {it.key()}));
      expect_usual_kept();
      ASSERT_TRUE(test::set_path(tree, {"added"}, "x"));
      expect_usual_kept();
    }
    ASSERT_TRUE(replace_value(tree, tree.root(), many_lines));
    expect_usual_kept();
  }
  // A tie goes to the kind of the first break. Once a removal leaves more LFs, new lines
  // still get CR LF.
  Tree tie = must_parse("{\"x\": 0,\r\n\"a\": 1,\n\"b\": 2,\r\n\"c\": 3\n}");
  ASSERT_TRUE(test::set_path(tie, {"a"}, 5));
  ASSERT_TRUE(test::remove_path(tie, {"b"}));
  ASSERT_TRUE(test::set_path(tie, {"d"}, 4));
  expect_fresh(tie);
  EXPECT_EQ(tie.text(), "{\"x\": 0,\r\n\"a\": 5,\n\"c\": 3,\n\"d\": 4\r\n}");
  EXPECT_EQ(tie.newline(), "\r\n");
}

TEST(JsoncInvariants, EditsInSequenceKeepEveryOtherValue) {
  Tree tree = must_parse(claude_settings);
  ASSERT_TRUE(test::set_path(tree, {"env", "ANTHROPIC_AUTH_TOKEN"}, "vc-secret"));
  ASSERT_TRUE(test::set_path(tree, {"env", "ANTHROPIC_BASE_URL"}, "https://api.vellumcrest.ai"));
  ASSERT_TRUE(test::set_path(tree, {"model"}, "claude-opus"));
  EXPECT_TRUE(test::remove_path(tree, {"env", "DISABLE_TELEMETRY"}));
  expect_fresh(tree);
  EXPECT_EQ(tree.text(), R"json({
  // Managed by hand: see the team wiki before changing.
  "$schema": "https://json.schemastore.org/claude-code-settings.json",
  "model": "claude-opus",
  "env": {
    "ANTHROPIC_BASE_URL": "https://api.vellumcrest.ai", // staging
    "ANTHROPIC_AUTH_TOKEN": "vc-secret"
  },
  "permissions": {
    "allow": ["Bash(npm run lint)", "Read(~/.zshrc)"],
    "deny": [
      "Read(./.env)" /* secrets */
    ]
  },

  /* Hooks run in order. */
  "hooks": {
    "PreToolUse": [
      {
        "matcher": "Bash",
        "hooks": [
          { "type": "command", "command": "echo \"pre\" >> ~/.log", "timeout": 30 }
        ]
      }
    ],
    "Stop": []
  },
  "statusLine": {"type": "command", "command": "~/.claude/status.sh"},
  "includeCoAuthoredBy": false,
  "cleanupPeriodDays": 20
}
)json");
  // Undo: back to the file as it was, apart from where the removed member stood.
  ASSERT_TRUE(test::set_path(tree, {"env", "DISABLE_TELEMETRY"}, "1"));
  EXPECT_TRUE(test::remove_path(tree, {"env", "ANTHROPIC_AUTH_TOKEN"}));
  ASSERT_TRUE(test::set_path(tree, {"env", "ANTHROPIC_BASE_URL"}, "https://api.example.com"));
  ASSERT_TRUE(test::set_path(tree, {"model"}, "claude-sonnet-4-5"));
  EXPECT_EQ(tree.text(), claude_settings);
}

}  // namespace
}  // namespace vc::jsonc

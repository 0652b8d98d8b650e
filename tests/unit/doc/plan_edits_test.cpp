// The edits a connect makes, on files as users keep them: the whole file before and
// after, so every byte the edits must not touch is seen.
#include <gtest/gtest.h>

#include "edit_cases.hpp"
#include "real_files.hpp"

namespace vc {
namespace {

using test::must_parse;

struct Step {
  KeyPath path;
  std::optional<Json> value;
};

std::string apply(ConfigFormat format, const std::string& text, const std::vector<Step>& steps) {
  Document doc = must_parse(format, text);
  for (const auto& s : steps) {
    if (s.value) {
      const auto set = set_at_path(doc, s.path, *s.value);
      EXPECT_TRUE(set) << ::testing::PrintToString(s.path);
    } else {
      remove_at_path(doc, s.path);
    }
  }
  const std::string out = render_document(doc);
  // Applying the same steps again changes nothing.
  Document twice = must_parse(format, out);
  for (const auto& s : steps) {
    if (s.value) {
      EXPECT_TRUE(set_at_path(twice, s.path, *s.value));
    } else {
      remove_at_path(twice, s.path);
    }
  }
  EXPECT_EQ(render_document(twice), out);
  return out;
}

std::string with_bom_and_crlf(const std::string& text) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The plan on the file, and on the same file with a byte-order mark and CR LF line ends:
// both come back on the new lines too.
void check_plan(ConfigFormat format, const std::string& before, const std::vector<Step>& steps,
                const std::string& after) {
  EXPECT_EQ(apply(format, before, steps), after);
  EXPECT_EQ(apply(format, with_bom_and_crlf(before), steps), with_bom_and_crlf(after));
}

const std::vector<Step> kClaudePlan = {
    {{"env", "ANTHROPIC_BASE_URL"}, Json("https://api.vellumcrest.ai")},
    {{"env", "ANTHROPIC_AUTH_TOKEN"}, Json("vc-key")},
    {{"env", "ANTHROPIC_API_KEY"}, Json("")},
    {{"env", "ANTHROPIC_MODEL"}, Json("claude-sonnet-4-5")},
    {{"env", "CLAUDE_CODE_USE_BEDROCK"}, std::nullopt},
    {{"apiKeyHelper"}, std::nullopt},
};

TEST(PlanEdits, ClaudeCodeSettings) {
  check_plan(ConfigFormat::json, test::kClaudeSettings, kClaudePlan, R"file({
  // Claude Code settings, edited by hand
  "$schema": "https://json.schemastore.org/claude-code-settings.json",
  "model": "opus",
  "env": {
    "ANTHROPIC_BASE_URL": "https://api.vellumcrest.ai", // old relay
    "DISABLE_TELEMETRY": "1",
    "ANTHROPIC_AUTH_TOKEN": "vc-key",
    "ANTHROPIC_API_KEY": "",
    "ANTHROPIC_MODEL": "claude-sonnet-4-5"
  },
  "permissions": {
    "allow": ["Bash(npm run test:*)", "Read(~/.zshrc)"],
    "deny": []
  },

  /* hooks run after every edit */
  "hooks": {
    "PostToolUse": [
      {
        "matcher": "Edit|Write",
        "hooks": [
          { "type": "command", "command": "prettier --write \"$FILE\"" }
        ]
      }
    ]
  },
  "includeCoAuthoredBy": false
}
)file");
}

const std::vector<Step> kCodexPlan = {
    {{"model_provider"}, Json("vellumcrest")},
    {{"model"}, Json("gpt-5")},
    {{"review_model"}, std::nullopt},
    {{"model_providers", "vellumcrest", "name"}, Json("Vellumcrest")},
    {{"model_providers", "vellumcrest", "base_url"}, Json("https://api.vellumcrest.ai/v1")},
    {{"model_providers", "vellumcrest", "wire_api"}, Json("responses")},
    {{"model_providers", "vellumcrest", "experimental_bearer_token"}, Json("vc-key")},
    {{"model_providers", "vellumcrest", "requires_openai_auth"}, Json(false)},
    {{"model_providers", "vellumcrest", "env_key"}, std::nullopt},
};

TEST(PlanEdits, CodexConfig) {
  check_plan(ConfigFormat::toml, test::kCodexConfig, kCodexPlan, R"(# Codex configuration
model = "gpt-5"
model_reasoning_effort = "high"   # think harder
approval_policy = "on-request"
model_provider = "vellumcrest"

# Profiles for quick switching
[profiles.fast]
model = "gpt-5-mini"
approval_policy = "never"

[profiles.deep]
model = "o3"

[mcp_servers.docs]
command = "npx"
args = ["-y", "@upstash/context7-mcp"]

[mcp_servers.docs.env]
API_TOKEN = "abc"

[model_providers.azure]
name = "Azure"
base_url = "https://example.openai.azure.com/openai"
env_key = "AZURE_OPENAI_API_KEY"

[model_providers.vellumcrest]
name = "Vellumcrest"
base_url = "https://api.vellumcrest.ai/v1"
wire_api = "responses"
experimental_bearer_token = "vc-key"
requires_openai_auth = false
)");
}

const std::vector<Step> kOpencodePlan = {
    {{"model"}, Json("vellumcrest/claude-sonnet-4-5")},
    {{"provider", "vellumcrest"}, Json::parse(R"({"name": "Vellumcrest", "npm": "@ai-sdk/anthropic",
        "options": {"baseURL": "https://api.vellumcrest.ai/v1", "apiKey": "vc-key"},
        "models": {"claude-sonnet-4-5": {"name": "claude-sonnet-4-5"}}})")},
};

TEST(PlanEdits, OpencodeConfig) {
  check_plan(ConfigFormat::json, test::kOpencodeConfig, kOpencodePlan, R"({
  "$schema": "https://opencode.ai/config.json",
  /* The model picked last time.
     Kept here on purpose. */
  "model": "vellumcrest/claude-sonnet-4-5",
  "provider": {
    "ollama": {
      "npm": "@ai-sdk/openai-compatible",
      "options": { "baseURL": "http://localhost:11434/v1", },
      "models": { "llama3": {}, },
    },
    "vellumcrest": {
      "name": "Vellumcrest",
      "npm": "@ai-sdk/anthropic",
      "options": {
        "baseURL": "https://api.vellumcrest.ai/v1",
        "apiKey": "vc-key"
      },
      "models": {
        "claude-sonnet-4-5": {
          "name": "claude-sonnet-4-5"
        }
      }
    },
  },
  "mcp": {
    "fs": { "type": "local", "command": ["npx", "fs-mcp"], "enabled": true, },
  },
}
)");
}

const std::vector<Step> kGeminiPlan = {
    {{"GEMINI_API_KEY"}, Json("vc-key")},
    {{"GOOGLE_GEMINI_BASE_URL"}, Json("https://api.vellumcrest.ai")},
    {{"GOOGLE_GENAI_API_VERSION"}, Json("v1beta")},
};

TEST(PlanEdits, GeminiEnv) {
  check_plan(ConfigFormat::env, test::kGeminiEnv, kGeminiPlan, R"(# Gemini CLI environment
GOOGLE_CLOUD_PROJECT="my project" # used by vertex

GEMINI_MODEL=gemini-2.5-pro
GEMINI_API_KEY=vc-key
GOOGLE_GEMINI_BASE_URL=https://api.vellumcrest.ai
GOOGLE_GENAI_API_VERSION=v1beta
)");
}

}  // namespace
}  // namespace vc

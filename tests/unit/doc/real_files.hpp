// Configuration files as users keep them: comments, blank lines, hooks, profiles,
// trailing commas, export lines.
#pragma once

#include <string>

namespace vc::test {

inline const std::string kClaudeSettings = R"file({
  // Claude Code settings, edited by hand
  "$schema": "https://json.schemastore.org/claude-code-settings.json",
  "model": "opus",
  "env": {
    "ANTHROPIC_BASE_URL": "https://old.example.com", // old relay
    "DISABLE_TELEMETRY": "1"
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
  "apiKeyHelper": "~/bin/key.sh",
  "includeCoAuthoredBy": false
}
)file";

inline const std::string kCodexConfig = R"(# Codex configuration
model = "gpt-5-codex"
model_reasoning_effort = "high"   # think harder
approval_policy = "on-request"
review_model = "o3"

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
)";

inline const std::string kOpencodeConfig = R"({
  "$schema": "https://opencode.ai/config.json",
  /* The model picked last time.
     Kept here on purpose. */
  "model": "anthropic/claude-sonnet-4",
  "provider": {
    "ollama": {
      "npm": "@ai-sdk/openai-compatible",
      "options": { "baseURL": "http://localhost:11434/v1", },
      "models": { "llama3": {}, },
    },
  },
  "mcp": {
    "fs": { "type": "local", "command": ["npx", "fs-mcp"], "enabled": true, },
  },
}
)";

inline const std::string kGeminiEnv = R"(# Gemini CLI environment
export GEMINI_API_KEY=old-key
GOOGLE_CLOUD_PROJECT="my project" # used by vertex

GEMINI_MODEL=gemini-2.5-pro
  GEMINI_API_KEY='other'
)";

}  // namespace vc::test

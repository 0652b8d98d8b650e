/*
 * Builds the settings a user has before the application first writes, as JSON values and not as
 * file text. first_value turns the variant byte by an amount that depends on the tool and hands it
 * to that tool's builder, where single low bits switch on settings that sit at paths the
 * application also writes. What a builder adds without a bit is there in every variant, so there
 * is always something of the user's to preserve. plainly_users names the root keys that stay the
 * user's throughout.
 */
#include "engine_roads/user_files.hpp"

#include <array>

namespace vc::roads {

namespace {

// Bits 1 and 4 put values of the user's at env paths that our_values lists, beside a variable that
// is purely theirs. Bit 2 adds a root key that our table does not list.
Json claude_code(std::uint8_t v) {
  Json j = Json::object();
  j["theme"] = "dark";
  j["includeCoAuthoredBy"] = false;
  j["permissions"] = {{"allow", {"Bash(ls:*)", "Read(~/notes)"}}};
  if (v & 1) j["env"] = {{"PROJECT_NAME", "roads"}, {"ANTHROPIC_MODEL", "claude-my-pick"}};
  if (v & 2) j["apiKeyHelper"] = "~/bin/anthropic-key.sh";
  // With bit 1 clear there is no env yet, and the library creates the object on this access. With
  // v = 5 the address joins the two variables already set; with v = 4 it stands alone.
  if (v & 4) j["env"]["ANTHROPIC_BASE_URL"] = "https://proxy.mine.example";
  return j;
}

// The names model, model_provider, name and base_url turn up in more than one table here, so a
// text search for such a key can hit the wrong place and the edit has to be checked by reading it
// back.
Json codex(std::uint8_t v) {
  Json j = Json::object();
  j["approval_policy"] = "on-request";
  if (v & 1) {
    j["model"] = "o3";
    j["model_provider"] = "openai";
  }
  if (v & 4) j["review_model"] = "o4-mini";
  j["model_providers"] = {{"azure",
                           {{"name", "Azure"},
                            {"base_url", "https://example-resource.openai.azure.com/openai"},
                            {"env_key", "AZURE_OPENAI_API_KEY"}}}};
  if (v & 2) j["profiles"] = {{"fast", {{"model", "gpt-4.1-mini"}, {"model_provider", "azure"}}}};
  return j;
}

Json opencode(std::uint8_t v) {
  Json j = Json::object();
  j["$schema"] = "https://opencode.ai/config.json";
  j["theme"] = "tokyonight";
  j["provider"] = {{"ollama",
                    {{"npm", "@ai-sdk/openai-compatible"},
                     {"name", "Ollama (local)"},
                     {"options", {{"baseURL", "http://localhost:11434/v1"}}},
                     {"models", {{"qwen3-coder", {{"name", "Qwen3 Coder"}}}}}}}};
  // The user's model names the user's own provider above, written provider, slash, model, which is
  // the same form our branded value takes.
  if (v & 1) j["model"] = "ollama/qwen3-coder";
  return j;
}

// Serves files 0 and 2; first_value answers for file 1 before coming here. The variant matters for
// file 0 alone, while the library index always has the user's gateway applied, so our appliedId
// has a value to displace.
Json claude_desktop(std::size_t file, std::uint8_t v) {
  if (file == 0) {
    Json j = Json::object();
    j["mcpServers"] = {{"files", {{"command", "npx"}, {"args", {"-y", "files-mcp"}}}}};
    if (v & 1) j["deploymentMode"] = "1p";
    return j;
  }
  Json j = Json::object();
  j["appliedId"] = kOtherGatewayId;
  j["entries"] = Json::array({Json{{"id", kOtherGatewayId}, {"name", "Work gateway"}}});
  return j;
}

// The model table's member name contains a slash and equals the string in default_model, so the
// same text can stand as a key and as a value in one file.
Json kimi(std::uint8_t v) {
  Json j = Json::object();
  j["theme"] = "dark";
  if (v & 1) j["default_model"] = "moonshot/kimi-k2";
  j["providers"] = {{"moonshot",
                     {{"type", "kimi"}, {"base_url", "https://api.moonshot.ai/v1"}, {"api_key", "sk-my-own-moonshot-key"}}}};
  j["models"] = {{"moonshot/kimi-k2", {{"provider", "moonshot"}, {"model", "kimi-k2-0905"}, {"max_context_size", 262144}}}};
  return j;
}

// File 0 is the env file and so holds flat strings, steered by bit 1. File 1 is the JSON settings
// file, steered by bits 2 and 4, so collisions in the two files vary independently.
Json gemini(std::size_t file, std::uint8_t v) {
  Json j = Json::object();
  if (file == 0) {
    j["EDITOR"] = "nvim";
    if (v & 1) j["GEMINI_API_KEY"] = "my-own-gemini-key-123";
    return j;
  }
  j["theme"] = "Dracula";
  if (v & 2) j["model"] = {{"name", "gemini-2.5-pro"}};
  if (v & 4) j["security"] = {{"auth", {{"selectedType", "oauth-personal"}}}};
  return j;
}

Json workbuddy(std::uint8_t v) {
  Json models = Json::array();
  models.push_back({{"id", "my-local-qwen"},
                    {"name", "Qwen (LM Studio)"},
                    {"vendor", "LM Studio"},
                    {"url", "http://localhost:1234/v1/chat/completions"},
                    {"apiKey", "lm-studio"},
                    {"supportsToolCall", true}});
  // An entry of the user's under an id the service also lists: ours replaces it.
  if (v & 1)
    models.push_back({{"id", "gpt-6.1-sol"},
                      {"name", "GPT (mine)"},
                      {"vendor", "Mine"},
                      {"url", "https://gpt.mine.example/v1"},
                      {"apiKey", "sk-mine-gpt"},
                      {"supportsToolCall", true}});
  Json j = Json::object();
  j["models"] = std::move(models);
  if (v & 2) j["availableModels"] = Json::array({"my-local-qwen"});
  return j;
}

}  // namespace

// The variant is rotated right by the tool's index modulo 3. For variant 6 (binary 110), tool 0
// sees 6, with bits 2 and 4 set; tool 1 sees 3, with bits 1 and 2; tool 2 sees 0x81, with bit 1.
// For a rotation of 0 the left shift by 8 falls outside the byte and the cast drops it.
std::optional<Json> first_value(std::size_t tool, std::size_t file, std::uint8_t variant) {
  // Each tool reads the variant from its own bits, so one byte varies them apart.
  const std::uint8_t v = static_cast<std::uint8_t>((variant >> (tool % 3)) | (variant << (8 - tool % 3)));
  switch (tool) {
    case 0: return claude_code(v);
    case 1: return codex(v);
    case 2: return opencode(v);
    case 3:
      if (file == 1) return std::nullopt;  // our library entry: the user has none
      return claude_desktop(file, v);
    case 4: return kimi(v);
    case 5: return gemini(file, v);
    default: return workbuddy(v);
  }
}

// The match is exact and in lower case for the mine_ names. The env spellings such as MINE_A are
// not listed, so the user steps test for that prefix themselves.
bool plainly_users(const std::string& key) {
  static const std::array<const char*, 8> keys = {"theme", "includeCoAuthoredBy", "approval_policy", "$schema",
                                                  "EDITOR", "mine_a", "mine_b", "mine_c"};
  for (const char* k : keys)
    if (key == k) return true;
  return false;
}

// Uses the same root keys as our own library entry, with the user's values, so the two entries can
// be told apart by their contents but not by their shape.
Json other_gateway_value() {
  return {{"inferenceProvider", "gateway"},
          {"inferenceGatewayBaseUrl", "https://gateway.work.example"},
          {"inferenceGatewayApiKey", "work-gateway-key"}};
}

}  // namespace vc::roads

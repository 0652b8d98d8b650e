/*
 * Maps a tool's index to its folder, its files and the values in them that count as the service's.
 * tool_files builds on tool_folder, which applies the user's overrides, and the file number in an
 * our_values row is an index into the list tool_files returns, so the two must be changed
 * together. The switches and the table share the index order of kTools. is_our_entry covers the
 * lists and tables marked as entries, where ownership is judged per element and not by a path.
 */
#include "engine_roads/tools.hpp"

#include <sys/stat.h>

#include "core/brand/brand.hpp"
#include "engine_roads/service.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

// The .jsonc file wins when both exist, and .json is the answer when neither does. The disk is
// asked at each call, so the path can change during a run once a file appears or goes.
fs::path opencode_file(const fs::path& folder) {
  struct stat st;
  return ::stat((folder / "opencode.jsonc").c_str(), &st) == 0 ? folder / "opencode.jsonc" : folder / "opencode.json";
}

}  // namespace

const std::string& brand_key() { return brand().key; }
const std::string& brand_name() { return brand().name; }
const std::string& claude_entry_id() { return brand().claude_desktop_entry_id; }

// An override replaces the folder itself, except for tool 2, where it replaces the parent: /x
// gives /x/opencode. Tools 5 and 6 have no override and stay under the home folder.
fs::path tool_folder(const fs::path& home, const Overrides& o, std::size_t tool) {
  switch (tool) {
    case 0: return o.claude_config_dir.value_or(home / ".claude");
    case 1: return o.codex_home.value_or(home / ".codex");
    case 2: return o.xdg_config_home.value_or(home / ".config") / "opencode";
    case 3: return o.claude_user_data_dir.value_or(home / "Library/Application Support/Claude-3p");
    case 4: return o.kimi_code_home.value_or(home / ".kimi-code");
    case 5: return home / ".gemini";
    default: return home / ".codebuddy";
  }
}

// The order within a list matters: for tool 5, file 0 is .env and file 1 is settings.json, and
// our_values refers to them by these numbers. An index past 5 is treated as tool 6.
std::vector<ToolFile> tool_files(const fs::path& home, const Overrides& o, std::size_t tool) {
  using F = ConfigFormat;
  const fs::path dir = tool_folder(home, o, tool);
  switch (tool) {
    case 0: return {{dir / "settings.json", F::json}};
    case 1: return {{dir / "config.toml", F::toml}};
    case 2: return {{opencode_file(dir), F::json}};
    case 3:
      return {{dir / "claude_desktop_config.json", F::json},
              {dir / "configLibrary" / (claude_entry_id() + ".json"), F::json},
              {dir / "configLibrary" / "_meta.json", F::json}};
    case 4: return {{dir / "config.toml", F::toml}};
    case 5: return {{dir / ".env", F::env}, {dir / "settings.json", F::json}};
    default: return {{dir / "models.json", F::json}};
  }
}

// Points into o, so the caller can set or clear the override in place; the pointer lives no longer
// than o does. Null means the tool cannot be moved this way.
std::optional<fs::path>* tool_override(Overrides& o, std::size_t tool) {
  switch (tool) {
    case 0: return &o.claude_config_dir;
    case 1: return &o.codex_home;
    case 2: return &o.xdg_config_home;
    case 3: return &o.claude_user_data_dir;
    case 4: return &o.kimi_code_home;
    default: return nullptr;
  }
}

// The table is built at the first call and kept for the rest of the program, so the returned
// reference stays good. The index is not checked and must be below kToolCount.
const std::vector<OurValue>& our_values(std::size_t tool) {
  static const std::array<std::vector<OurValue>, kToolCount> table = [] {
    const std::string p = brand_key();
    std::array<std::vector<OurValue>, kToolCount> t;
    auto env = [](const char* name) { return value_path({"env", name}); };
    t[0] = {{0, env("ANTHROPIC_BASE_URL"), Role::address},
            {0, env("ANTHROPIC_AUTH_TOKEN"), Role::key},
            {0, env("ANTHROPIC_API_KEY"), Role::constant},
            {0, env("ANTHROPIC_MODEL"), Role::model},
            {0, env("ANTHROPIC_DEFAULT_OPUS_MODEL"), Role::model},
            {0, env("ANTHROPIC_DEFAULT_SONNET_MODEL"), Role::model},
            {0, env("ANTHROPIC_DEFAULT_HAIKU_MODEL"), Role::model}};
    // The same choice of model is written in two ways: tool 1 takes the bare id, while tools 2 and
    // 4 take the brand key, a slash and the id.
    t[1] = {{0, value_path({"model"}), Role::follow, Naming::bare},
            {0, value_path({"model_provider"}), Role::constant},
            {0, ValuePath{"model_providers", p, "base_url"}, Role::address},
            {0, ValuePath{"model_providers", p, "experimental_bearer_token"}, Role::key},
            {0, ValuePath{"model_providers", p, "name"}, Role::constant},
            {0, ValuePath{"model_providers", p, "wire_api"}, Role::constant}};
    t[2] = {{0, value_path({"model"}), Role::follow, Naming::branded},
            {0, ValuePath{"provider"}, Role::entries}};
    t[3] = {{0, value_path({"deploymentMode"}), Role::constant},
            {1, value_path({"inferenceGatewayBaseUrl"}), Role::address},
            {1, value_path({"inferenceGatewayApiKey"}), Role::key},
            {1, value_path({"inferenceProvider"}), Role::constant},
            {1, value_path({"inferenceModels"}), Role::entries},
            {2, value_path({"entries"}), Role::entries},
            {2, value_path({"appliedId"}), Role::constant}};
    t[4] = {{0, value_path({"default_model"}), Role::follow, Naming::branded},
            {0, value_path({"providers"}), Role::entries},
            {0, value_path({"models"}), Role::entries}};
    t[5] = {{0, value_path({"GEMINI_API_KEY"}), Role::key},
            {0, value_path({"GOOGLE_GEMINI_BASE_URL"}), Role::address},
            {0, value_path({"GOOGLE_GENAI_API_VERSION"}), Role::constant},
            {1, value_path({"model", "name"}), Role::model},
            {1, value_path({"security", "auth", "selectedType"}), Role::constant}};
    t[6] = {{0, value_path({"models"}), Role::entries}, {0, value_path({"availableModels"}), Role::entries}};
    return t;
  }();
  return table[tool];
}

// With a member name, the name alone decides and the value is not looked at, so a user's provider
// that holds our address is still the user's. The name needs just to start with the brand key, so
// a copy with a suffix counts as ours. Without a name, a string must be a service model, and an
// object is searched through its direct string members; nested values are not searched, and other
// kinds of value are not ours.
bool is_our_entry(const Json& value, std::string_view member_name) {
  const std::string& p = brand_key();
  if (!member_name.empty()) return member_name.starts_with(p);
  if (value.is_string()) return is_service_model(value.get<std::string>());
  if (!value.is_object()) return false;
  for (const auto& [name, v] : value.items()) {
    if (!v.is_string()) continue;
    const std::string s = v.get<std::string>();
    // The origin may stand anywhere in the string, since an address can carry a path after it; the
    // entry id and the keys must match whole.
    if (s.find(kOrigin) != std::string::npos || s == claude_entry_id()) return true;
    for (auto key : kKeys)
      if (s == key) return true;
  }
  return false;
}

}  // namespace vc::roads

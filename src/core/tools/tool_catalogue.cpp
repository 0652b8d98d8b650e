#include "core/tools/tool_catalogue.hpp"

#include "core/tools/entry_status.hpp"

namespace vc {

ToolKind tool_kind(std::string_view code) {
  if (code == "ch") return ToolKind::import;
  if (code == "ag" || code == "ds") return ToolKind::guide;
  return ToolKind::write;
}

const char* tool_kind_word(ToolKind kind) {
  switch (kind) {
    case ToolKind::write: return "write";
    case ToolKind::import: return "import";
    case ToolKind::guide: return "guide";
  }
  return "write";
}

std::filesystem::path override_or(const std::optional<std::filesystem::path>& override_dir,
                                  std::filesystem::path fallback) {
  if (override_dir && override_dir->is_absolute()) return *override_dir;
  return fallback;
}

std::filesystem::path claude_3p_dir(const ToolEnv& env) {
  return override_or(env.claude_user_data_dir, env.local_data_dir / "Claude-3p");
}

namespace {

// The jsonc file wins whenever any entry of that name can be seen, links followed.
std::filesystem::path opencode_file(const std::filesystem::path& folder) {
  const auto jsonc = folder / "opencode.jsonc";
  return entry_exists(jsonc) ? jsonc : folder / "opencode.json";
}

}  // namespace

std::vector<ConfigFile> tool_config_files(const ToolEnv& env, std::string_view code) {
  using F = ConfigFormat;
  if (code == "cc") return {{override_or(env.claude_config_dir, env.home / ".claude") / "settings.json", F::json}};
  if (code == "cx") return {{override_or(env.codex_home, env.home / ".codex") / "config.toml", F::toml}};
  if (code == "oc")
    return {{opencode_file(override_or(env.xdg_config_home, env.home / ".config") / "opencode"), F::json}};
  if (code == "cd") {
    const auto dir = claude_3p_dir(env);
    return {{dir / "claude_desktop_config.json", F::json},
            {dir / "configLibrary" / (env.brand->claude_desktop_entry_id + ".json"), F::json},
            {dir / "configLibrary" / "_meta.json", F::json}};
  }
  if (code == "km") return {{override_or(env.kimi_code_home, env.home / ".kimi-code") / "config.toml", F::toml}};
  if (code == "gm") return {{env.home / ".gemini" / ".env", F::env}, {env.home / ".gemini" / "settings.json", F::json}};
  if (code == "wb") return {{env.home / ".codebuddy" / "models.json", F::json}};
  return {};
}

}  // namespace vc

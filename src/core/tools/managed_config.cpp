#include "core/tools/managed_config.hpp"

#include <initializer_list>

#include "core/doc/document_paths.hpp"
#include "core/doc/load_document.hpp"
#include "core/tools/dir_listing.hpp"
#include "core/tools/entry_status.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kClaudeCodeManaged = "Library/Application Support/ClaudeCode/managed-settings.json";
constexpr std::string_view kCodexManaged = "etc/codex/managed_config.toml";
constexpr std::string_view kOpenCodeManagedDir = "Library/Application Support/opencode";
constexpr std::string_view kManagedPreferences = "Library/Managed Preferences";
constexpr std::string_view kClaudeDesktopPlist = "com.anthropic.claudefordesktop.plist";
constexpr std::string_view kGeminiManaged = "Library/Application Support/GeminiCli/settings.json";

// A value of any kind, null included, at one of the paths, tried in order.
bool has_any(const fs::path& file, std::initializer_list<KeyPath> paths) {
  auto document = load_document(file, ConfigFormat::json);
  if (!document) return false;
  for (const auto& path : paths)
    if (get_at_path(*document, path)) return true;
  return false;
}

bool claude_code_managed(const ToolEnv& env) {
  return has_any(system_path(env, kClaudeCodeManaged),
                 {key_path({"env", "ANTHROPIC_BASE_URL"}), key_path({"env", "ANTHROPIC_AUTH_TOKEN"}),
                  key_path({"env", "ANTHROPIC_API_KEY"}), key_path({"forceLoginMethod"})});
}

bool opencode_managed(const ToolEnv& env) {
  const fs::path dir = system_path(env, kOpenCodeManagedDir);
  for (const char* name : {"opencode.json", "opencode.jsonc"})
    if (has_any(dir / name, {key_path({"model"}), key_path({"enabled_providers"})})) return true;
  return false;
}

// A preference file in the folder itself, or in any user's folder inside it.
bool claude_desktop_managed(const ToolEnv& env) {
  const fs::path dir = system_path(env, kManagedPreferences);
  if (entry_exists(dir / kClaudeDesktopPlist)) return true;
  for (const auto& entry : list_dir_paths(dir))
    if (entry_exists(entry / kClaudeDesktopPlist)) return true;
  return false;
}

bool gemini_managed(const ToolEnv& env) {
  auto document = load_document(system_path(env, kGeminiManaged), ConfigFormat::json);
  return document && has_security_auth(std::move(*document));
}

}  // namespace

fs::path system_path(const ToolEnv& env, std::string_view relative) { return env.system_root / relative; }

bool is_managed_config(const ToolEnv& env, std::string_view tool) {
  if (tool == "cc") return claude_code_managed(env);
  if (tool == "cx") return entry_exists(system_path(env, kCodexManaged));
  if (tool == "oc") return opencode_managed(env);
  if (tool == "cd") return claude_desktop_managed(env);
  if (tool == "gm") return gemini_managed(env);
  return false;
}

}  // namespace vc

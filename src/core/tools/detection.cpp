#include "core/tools/detection.hpp"

#include "core/tools/dir_listing.hpp"
#include "core/tools/entry_status.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "platform/base/utf8.hpp"

namespace vc {
namespace {

bool dsh_folder_exists(const ToolEnv& env) { return folder_at(override_or(env.dsh_home, env.home / ".dsh")); }

}  // namespace

bool on_path(const ToolEnv& env, std::string_view name) {
  for (const auto& folder : env.path_dirs)
    if (regular_file_at(folder / name)) return true;
  return false;
}

bool any_app_exists(const std::vector<std::filesystem::path>& folders,
                    std::initializer_list<std::string_view> names) {
  for (const auto& folder : folders)
    for (const auto name : names)
      if (entry_exists(folder / name)) return true;
  return false;
}

bool editor_extension_installed(const std::filesystem::path& home, std::string_view prefix) {
  for (const char* editor : {".vscode", ".vscode-insiders", ".cursor", ".windsurf"})
    for (const auto& entry : list_dir_paths(home / editor / "extensions"))
      if (lossy_utf8(entry.filename().native()).starts_with(prefix)) return true;
  return false;
}

bool chatgpt_bundles_codex(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    const auto resources = folder / "ChatGPT.app" / "Contents" / "Resources";
    if (entry_exists(resources / "codex-cli") || entry_exists(resources / "codex")) return true;
  }
  return false;
}

bool is_tool_installed(const ToolEnv& env, std::string_view code) {
  if (code == "cc") return on_path(env, "claude") || editor_extension_installed(env.home, "anthropic.claude-code-");
  if (code == "cx")
    return on_path(env, "codex") || editor_extension_installed(env.home, "openai.chatgpt-") ||
           any_app_exists(env.app_dirs, {"Codex.app"}) || chatgpt_bundles_codex(env.app_dirs);
  if (code == "oc") return on_path(env, "opencode") || any_app_exists(env.app_dirs, {"OpenCode.app"});
  if (code == "cd") return any_app_exists(env.app_dirs, {"Claude.app"});
  if (code == "km") return on_path(env, "kimi");
  if (code == "gm") return on_path(env, "gemini");
  if (code == "wb") return any_app_exists(env.app_dirs, {"WorkBuddy.app"});
  if (code == "ch") return any_app_exists(env.app_dirs, {"Cherry Studio.app"});
  if (code == "ag") return on_path(env, "agy") || any_app_exists(env.app_dirs, {"Antigravity.app"});
  if (code == "ds") return on_path(env, "dsh") || dsh_folder_exists(env);
  return false;
}

}  // namespace vc

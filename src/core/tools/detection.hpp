// Whether a tool is installed, judged from the file system at the moment of the call.
// Every file-system error reads as absence; the answer is only true or false.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/tools/tool_env.hpp"

namespace vc {

bool is_tool_installed(const ToolEnv& env, std::string_view code);

// A regular file of that name (links followed, execute bit ignored) in a search-path folder.
bool on_path(const ToolEnv& env, std::string_view name);

// Any entry of one of the names in one of the folders, links followed.
bool any_app_exists(const std::vector<std::filesystem::path>& folders,
                    std::initializer_list<std::string_view> names);

// An entry whose name begins with prefix (case-sensitive) in the extensions folder of
// VS Code, VS Code Insiders, Cursor or Windsurf.
bool editor_extension_installed(const std::filesystem::path& home, std::string_view prefix);

// The ChatGPT application carries a Codex command-line program.
bool chatgpt_bundles_codex(const std::vector<std::filesystem::path>& folders);

}  // namespace vc

// An administrator's managed configuration: system-wide files that govern a tool's
// settings over the user's own, so pointing the tool elsewhere would have no effect.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/tools/tool_env.hpp"

namespace vc {

// The fixed system paths, under env.system_root. A missing, unreadable or unparsable
// settings file never counts; Codex's file counts whenever it exists. Kimi Code,
// WorkBuddy and any other code are never managed.
bool is_managed_config(const ToolEnv& env, std::string_view tool);

// env.system_root joined with an absolute system path given without its leading slash.
std::filesystem::path system_path(const ToolEnv& env, std::string_view relative);

}  // namespace vc

// Claude Code: its settings.json env block points at the service, with a model per slot.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

std::vector<FilePlan> plan_claude_code(const ToolEnv& env, const PlanInput& in);

// For a claude- model: the greatest usable id (byte order) that begins with
// "claude-<slot>-", else the model itself. Any other model fills every slot.
std::string slot_model(std::string_view slot, const std::string& model, const std::vector<std::string>& usable);

}  // namespace vc

// Gemini CLI: the key and endpoint in its .env file, the auth type and model in settings.json.
#pragma once

#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

std::vector<FilePlan> plan_gemini_cli(const ToolEnv& env, const PlanInput& in);

}  // namespace vc

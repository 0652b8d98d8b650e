// OpenCode: a provider object of our own, with the models that speak the chosen model's protocol.
#pragma once

#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

std::vector<FilePlan> plan_opencode(const ToolEnv& env, const PlanInput& in);

}  // namespace vc

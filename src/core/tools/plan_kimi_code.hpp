// Kimi Code: one provider per protocol in use, a model entry per usable id, and the default.
#pragma once

#include <cstdint>
#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

inline constexpr std::int64_t KIMI_MAX_CONTEXT_SIZE = 131072;

std::vector<FilePlan> plan_kimi_code(const ToolEnv& env, const PlanInput& in);

}  // namespace vc

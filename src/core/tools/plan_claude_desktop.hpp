// Claude Desktop: a gateway entry of our own in its configuration library, applied in the
// library index, with the application switched to third-party inference.
#pragma once

#include <cstddef>
#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

// Most usable ids listed after the chosen model.
inline constexpr std::size_t MAX_INFERENCE_MODELS = 40;

// Reads the existing library index (from the disk, or through `read`); a missing,
// unreadable or broken one counts as empty.
std::vector<FilePlan> plan_claude_desktop(const ToolEnv& env, const PlanInput& in);
std::vector<FilePlan> plan_claude_desktop(const ToolEnv& env, const PlanInput& in, const PlanReader& read);

}  // namespace vc

// The settings a connect would write for one writable tool, file by file, edit by edit.
#pragma once

#include <string_view>
#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

// Never fails and never writes. Callers pass only writable codes; any code other than
// cc, cx, oc, km, gm and wb is planned as Claude Desktop. The file a plan extends is read
// from the disk, or through `read`.
std::vector<FilePlan> plan_tool_config(const ToolEnv& env, std::string_view tool, const PlanInput& in);
std::vector<FilePlan> plan_tool_config(const ToolEnv& env, std::string_view tool, const PlanInput& in,
                                       const PlanReader& read);

}  // namespace vc

// WorkBuddy: our entries at the end of its models list, and in availableModels when it keeps one.
#pragma once

#include <optional>
#include <vector>

#include "core/doc/document.hpp"
#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

// Reads the existing models.json (from the disk, or through `read`); a missing,
// unreadable or broken file counts as empty.
std::vector<FilePlan> plan_workbuddy(const ToolEnv& env, const PlanInput& in);
std::vector<FilePlan> plan_workbuddy(const ToolEnv& env, const PlanInput& in, const PlanReader& read);

std::optional<Json> read_models_list(const Document& document);
std::optional<Json> read_available_models(const Document& document);

}  // namespace vc

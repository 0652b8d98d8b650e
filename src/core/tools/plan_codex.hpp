// Codex: config.toml selects a provider table of our own, named by the brand key.
#pragma once

#include <string>
#include <vector>

#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

std::vector<FilePlan> plan_codex(const ToolEnv& env, const PlanInput& in);

// [model_providers, provider, key]
KeyPath provider_key_path(const std::string& provider, const std::string& key);

}  // namespace vc

// The models reply: per writable tool, its usable models and the one to preselect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/rules/rules.hpp"

namespace vc {

struct ToolModels {
  std::vector<std::string> models;     // usable order
  std::optional<std::string> default_model;
};

// The first of the rules' recommended ids for the tool that is usable, else the first
// usable model; none when nothing is usable.
std::optional<std::string> default_model(const std::vector<std::string>& usable, const Rules& rules,
                                         std::string_view tool);

// For each writable tool from one model list and one rules snapshot.
ToolModels tool_models(const std::vector<std::string>& ids, const Rules& rules, std::string_view tool);

// {cc: {models, default}, cx: ..., ..., wb: ...}.
Json models_reply(const std::vector<std::string>& ids, const Rules& rules);

}  // namespace vc

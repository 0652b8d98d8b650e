// ToolState: the JSON form of an inspection in the reply of the command tools.
#pragma once

#include "core/diag/problem.hpp"
#include "core/tools/tool_inspection.hpp"

namespace vc {

// Exactly id, kind, installed, connected, outdated, model, flag, detail, line, files,
// in this order; none is null.
Json tool_state_json(const ToolInspection& inspection);

}  // namespace vc

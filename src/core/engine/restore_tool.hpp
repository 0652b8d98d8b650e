// The restore of one tool and of every writable tool, with their log lines and reports.
// Callers hold the engine lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/engine/engine_context.hpp"
#include "core/engine/restore_summary.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The kept-change texts with full paths. Logs a config_file line per recorded file and
// the outcome "restore"; a failure is also reported with the kind restore.
Expected<std::vector<std::string>, Problem> restore_tool(const EngineContext& ctx, std::string_view tool);

// cc, cx, oc, cd, km, gm, wb in this order; one tool's failure never stops the next.
// Kept texts in display form. Logs restore_all ok (INFO) or partial (ERROR).
RestoreSummary restore_all_tools(const EngineContext& ctx);

}  // namespace vc

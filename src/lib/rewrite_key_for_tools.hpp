// Re-applies a new or re-read service key to every writable tool that has a change
// record, for save_key and retry_key, which hold the engine lock while it runs.
#pragma once

#include <string>
#include <vector>

#include "core/engine/restore_summary.hpp"  // ToolFailure, tool_failures_json
#include "lib/app.hpp"

namespace vc {

// cc, cx, oc, cd, km, gm, wb in this order. A tool without a record is passed over; a
// tool whose user changed one of our non-follow values since (drift) is skipped: nothing
// is written, logged or reported for it, and it is answered as a failure with the file
// problem race on the file where the value changed, since it keeps the old key. Every
// other tool is rewritten with its current model when that is still usable, else with
// the recorded one. Failures are logged, reported (kind connect) and returned in tool
// order.
std::vector<ToolFailure> rewrite_key_for_tools(App& app, const std::string& key);

}  // namespace vc

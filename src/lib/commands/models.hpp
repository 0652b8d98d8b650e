// Command models (no arguments): refreshes App.models from the service and replies,
// per writable tool, its usable models and the one to preselect. Nothing is logged or
// reported, and no version gate applies.
#pragma once

#include <chrono>

#include "core/api/api_get.hpp"
#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

CommandOutcome cmd_models(CommandContext& ctx);

CommandOutcome run_models(App& app, const KeyReader& read_key,
                          std::chrono::milliseconds timeout = std::chrono::seconds(API_TIMEOUT_SECS));

}  // namespace vc

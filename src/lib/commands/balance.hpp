// Command balance (no arguments): {amount, currency}, or a Problem. Nothing is logged
// or reported, and no version gate applies.
#pragma once

#include <chrono>

#include "core/api/api_get.hpp"
#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

CommandOutcome cmd_balance(CommandContext& ctx);

// The body with the key read and the time-out of each request given.
CommandOutcome run_balance(App& app, const KeyReader& read_key,
                           std::chrono::milliseconds timeout = std::chrono::seconds(API_TIMEOUT_SECS));

}  // namespace vc

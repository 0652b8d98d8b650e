// Command check_key {input}: cleans the pasted text and proves it against the service.
// Stores nothing and takes no lock. Replies null, or rejects with api and the code.
#pragma once

#include <chrono>
#include <string_view>

#include "core/api/api_get.hpp"
#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_check_key(CommandContext& ctx);

CommandOutcome run_check_key(App& app, std::string_view input,
                             std::chrono::milliseconds timeout = std::chrono::seconds(API_TIMEOUT_SECS));

}  // namespace vc

// Command test {tool, model}: one tiny model request through the service for a
// writable tool. Replies null when the service answered; rejects with refused,
// blocked, keychain, noKey or api. Every attempt past the tool check is logged as
// connection_test with its duration and, when it fails, reported.
#pragma once

#include <chrono>
#include <string_view>

#include "core/api/connection_test.hpp"
#include "core/diag/logger.hpp"
#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

CommandOutcome cmd_test(CommandContext& ctx);

CommandOutcome run_test(App& app, std::string_view tool, std::string_view model, const KeyReader& read_key,
                        std::chrono::milliseconds timeout = std::chrono::seconds(TEST_TIMEOUT_SECS));

// The fields of the connection_test line, in order: tool, model, result, elapsed_ms.
LogFields connection_test_log_fields(std::string_view tool, std::string_view model, std::string_view result,
                                     std::chrono::milliseconds elapsed);

}  // namespace vc

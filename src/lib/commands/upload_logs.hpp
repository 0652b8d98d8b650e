// Command upload_logs: writes the environment line, then sends the end of the log with
// the installation id. Replies the service's code; rejects with the bare text tooLarge,
// tooMany, net or server. At most one attempt every 120 seconds, whatever its outcome.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/api/log_upload.hpp"
#include "lib/command.hpp"

namespace vc {

struct UploadSettings {
  std::function<MonotonicTime()> clock = monotonic_now;
  std::chrono::milliseconds timeout = std::chrono::seconds(UPLOAD_TIMEOUT_SECS);
  // The state word of one tool for the environment line.
  std::function<std::string(std::string_view tool)> tool_state;
};

CommandOutcome cmd_upload_logs(CommandContext& ctx);

CommandOutcome run_upload_logs(App& app, const UploadSettings& settings);

// The state word of each tool from its inspection, against one rules snapshot.
std::function<std::string(std::string_view tool)> inspected_tool_states(App& app);

}  // namespace vc

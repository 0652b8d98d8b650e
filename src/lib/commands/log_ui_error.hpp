#pragma once

#include "lib/command.hpp"

namespace vc {

// `log_ui_error` {message, stack}: one ERROR `ui_error` line (message cut to 300 bytes,
// stack to 2000, after redaction); replies null. Sends no report.
CommandOutcome cmd_log_ui_error(CommandContext& ctx);

}  // namespace vc

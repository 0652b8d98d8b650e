#pragma once

#include "lib/command.hpp"

namespace vc {

// Restarts the application; the page gets no answer, its script ends with the process.
CommandOutcome cmd_restart(CommandContext& ctx);

}  // namespace vc

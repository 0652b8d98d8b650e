#pragma once

#include "lib/command.hpp"

namespace vc {

// Downloads, verifies and installs the offered version, then restarts; rejects with the
// failure kind's text.
CommandOutcome cmd_install_update(CommandContext& ctx);

}  // namespace vc

#pragma once

#include "lib/command.hpp"

namespace vc {

// Whether a newer version is offered and whether this one may still be used; never rejects.
CommandOutcome cmd_check_update(CommandContext& ctx);

}  // namespace vc

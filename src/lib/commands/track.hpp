// Command track {name, anonymous, detail}: forwards an anonymous usage event when the
// name and texts pass; replies null in every case, after the exchange has ended.
#pragma once

#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_track(CommandContext& ctx);

}  // namespace vc

#pragma once

#include "lib/command.hpp"

namespace vc {

// `report` {event, kind, code}: starts one error report authorised with the stored key
// and replies null at once, whether the report was dropped or sent.
CommandOutcome cmd_report(CommandContext& ctx);

}  // namespace vc

// Command restore_all: restores the seven writable tools in their order. Always replies
// the summary {"kept":[...],"failed":[...]}; it never rejects.
#pragma once

#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_restore_all(CommandContext& ctx);
CommandOutcome run_restore_all(App& app);

}  // namespace vc

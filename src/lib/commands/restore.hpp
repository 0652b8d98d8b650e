// Command restore {tool}: gives one writable tool its earlier settings back. Replies
// the kept changes in display form ([] when none), or rejects with refused or the
// file problem.
#pragma once

#include <string_view>

#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_restore(CommandContext& ctx);
CommandOutcome run_restore(App& app, std::string_view tool);

}  // namespace vc

#include "lib/commands/check_update.hpp"

#include "update/check_update.hpp"

namespace vc {

CommandOutcome cmd_check_update(CommandContext& ctx) { return run_check_update(ctx.app, configured_updater_source()); }

}  // namespace vc

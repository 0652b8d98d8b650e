#include "lib/commands/install_update.hpp"

#include "update/install_update.hpp"

namespace vc {

CommandOutcome cmd_install_update(CommandContext& ctx) { return run_install_update(ctx, configured_updater_source()); }

}  // namespace vc

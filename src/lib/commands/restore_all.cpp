#include "lib/commands/restore_all.hpp"

#include "core/engine/restore_tool.hpp"
#include "lib/engine_access.hpp"

namespace vc {

CommandOutcome run_restore_all(App& app) {
  std::lock_guard lock(app.engine_lock);
  return restore_summary_to_json(restore_all_tools(engine_context(app)));
}

CommandOutcome cmd_restore_all(CommandContext& ctx) { return run_restore_all(ctx.app); }

}  // namespace vc

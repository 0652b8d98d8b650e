#include "lib/commands/restore.hpp"

#include "core/engine/restore_summary.hpp"
#include "core/engine/restore_tool.hpp"
#include "core/rules/writable_tools.hpp"
#include "lib/commands/text_arg.hpp"
#include "lib/engine_access.hpp"

namespace vc {

CommandOutcome run_restore(App& app, std::string_view tool) {
  if (auto writable = ensure_writable_tool(tool); !writable) return reject(writable.error());
  Expected<std::vector<std::string>, Problem> kept;
  {
    std::lock_guard lock(app.engine_lock);
    kept = restore_tool(engine_context(app), tool);
  }
  if (!kept) return reject(kept.error());
  Json reply = Json::array();
  for (const auto& text : *kept) reply.push_back(kept_display_text(app.home, text));
  return reply;
}

CommandOutcome cmd_restore(CommandContext& ctx) { return run_restore(ctx.app, text_arg(ctx.args, "tool")); }

}  // namespace vc

#include "lib/commands/track.hpp"

#include "core/api/usage_event.hpp"
#include "lib/commands/text_arg.hpp"

namespace vc {

CommandOutcome cmd_track(CommandContext& ctx) {
  (void)send_usage_event(ctx.app.api, ctx.app.session_id, text_arg(ctx.args, "name"),
                         text_arg(ctx.args, "anonymous"), text_arg(ctx.args, "detail"));
  return Json(nullptr);
}

}  // namespace vc

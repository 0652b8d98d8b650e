#include "lib/commands/restart.hpp"

namespace vc {

CommandOutcome cmd_restart(CommandContext& ctx) {
  ctx.no_reply = true;
  ctx.shell.restart();
  return Json(nullptr);
}

}  // namespace vc

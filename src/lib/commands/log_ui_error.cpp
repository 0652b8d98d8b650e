#include "lib/commands/log_ui_error.hpp"

namespace vc {

namespace {

std::string text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

CommandOutcome cmd_log_ui_error(CommandContext& ctx) {
  if (ctx.app.logger)
    log_event(*ctx.app.logger, "ERROR", "ui_error",
              {{"message", text_arg(ctx.args, "message")}, {"stack", text_arg(ctx.args, "stack")}});
  return Json(nullptr);
}

}  // namespace vc

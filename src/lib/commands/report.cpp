#include "lib/commands/report.hpp"

#include "core/api/report.hpp"

namespace vc {

namespace {

std::string text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

CommandOutcome cmd_report(CommandContext& ctx) {
  (void)report_event(report_context(ctx.app), text_arg(ctx.args, "event"), text_arg(ctx.args, "kind"),
                     text_arg(ctx.args, "code"), std::nullopt);
  return Json(nullptr);
}

}  // namespace vc

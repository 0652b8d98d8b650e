#include "lib/commands/import_tool.hpp"

#include "core/diag/outcome.hpp"
#include "core/tools/cherry_import_link.hpp"
#include "lib/commands/text_arg.hpp"
#include "lib/rules_access.hpp"
#include "platform/opener/url_opener.hpp"

namespace vc {
namespace {

constexpr std::string_view kCherryStudio = "ch";

Expected<void, Problem> import_into_cherry_studio(App& app, const KeyReader& read_key, const LinkOpener& open) {
  if (auto gate = ensure_version_allowed(app); !gate) return gate;
  auto key = require_key(read_key());
  if (!key) return Unexpected(key.error());
  // The opener's own message is dropped: it may quote the link, and the link holds the key.
  if (!open(cherry_import_link(app.api.origin, *key))) return Unexpected(Problem::refused());
  return {};
}

}  // namespace

CommandOutcome run_import_tool(App& app, std::string_view tool, const KeyReader& read_key, const LinkOpener& open) {
  // Only Cherry Studio imports; nothing is logged or reported for any other text.
  if (tool != kCherryStudio) return reject(Problem::refused());

  const auto imported = import_into_cherry_studio(app, read_key, open);
  std::optional<Problem> problem;
  if (!imported) problem = imported.error();
  log_outcome(*app.logger, "cherry_import", {{"tool", std::string(kCherryStudio)}}, problem);
  if (!problem) return Json(nullptr);
  report_tool_error(report_context(app), "connect", kCherryStudio, problem_log_name(*problem));
  return reject(*problem);
}

CommandOutcome cmd_import_tool(CommandContext& ctx) {
  return run_import_tool(ctx.app, text_arg(ctx.args, "tool"), stored_key_reader(ctx.app),
                         [](const std::string& link) { return open_url(link).has_value(); });
}

}  // namespace vc

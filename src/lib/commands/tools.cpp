#include "lib/commands/tools.hpp"

#include "core/tools/inspect_tool.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "core/tools/tool_state.hpp"
#include "core/tools/tool_status.hpp"
#include "core/tools/usable_models.hpp"
#include "lib/model_cache.hpp"
#include "lib/rules_access.hpp"
#include "lib/tool_env.hpp"

namespace vc {

namespace {

StatusInput status_input(App& app, std::string_view tool, const Rules& rules, const std::optional<std::string>& key,
                         const std::vector<std::string>& model_ids) {
  StatusInput in{key, {}, app.api.origin};
  // Only a writable tool's status can use them.
  if (tool_kind(tool) == ToolKind::write) in.usable = usable_models(model_ids, rules, tool);
  return in;
}

}  // namespace

ToolInspection tool_status(App& app, std::string_view tool, const Rules& rules, const std::optional<std::string>& key) {
  const StatusInput in = status_input(app, tool, rules, key, cached_model_ids(app));
  return tool_status(tool_env(app), tool, app.data_dir, rules, in, *app.logger, &app.status_memo);
}

ToolInspection inspect_tool(App& app, std::string_view tool, const Rules& rules) {
  return inspect_tool(tool_env(app), tool, app.data_dir, rules);
}

Json run_tools(App& app, const KeyReader& read_key) {
  const Rules rules = current_rules(app);
  const KeyRead read = read_key();
  const std::optional<std::string> key = read ? *read : std::nullopt;
  // One rules copy and one model list for all ten, so a concurrent refresh cannot
  // mix two states in one reply.
  const std::vector<std::string> model_ids = cached_model_ids(app);
  const ToolEnv env = tool_env(app);
  Json states = Json::array();
  std::string lines;
  for (const auto code : kToolCodes) {
    const StatusInput in = status_input(app, code, rules, key, model_ids);
    const ToolInspection inspection = compute_tool_status(env, code, app.data_dir, rules, in, &app.status_memo);
    lines += format_log_line(*app.logger, "INFO", "tool_detected", tool_detected_fields(inspection));
    states.push_back(tool_state_json(inspection));
  }
  // The ten tool_detected lines go to the log in one append.
  std::lock_guard lock(app.logger->lock);
  (void)append_log_line(*app.logger, lines);
  return states;
}

CommandOutcome cmd_tools(CommandContext& ctx) { return run_tools(ctx.app, stored_key_reader(ctx.app)); }

}  // namespace vc

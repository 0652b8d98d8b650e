#include "lib/commands/tools.hpp"

#include "core/tools/inspect_tool.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "core/tools/tool_state.hpp"
#include "core/tools/tool_status.hpp"
#include "lib/model_cache.hpp"
#include "lib/rules_access.hpp"
#include "lib/tool_env.hpp"

namespace vc {

ToolInspection tool_status(App& app, std::string_view tool, const Rules& rules, const std::optional<std::string>& key) {
  StatusInput in{key, models_for_tool(app, tool), app.api.origin};
  return tool_status(tool_env(app), tool, app.data_dir, rules, in, *app.logger);
}

ToolInspection inspect_tool(App& app, std::string_view tool, const Rules& rules) {
  return inspect_tool(tool_env(app), tool, app.data_dir, rules);
}

Json run_tools(App& app, const KeyReader& read_key) {
  const Rules rules = current_rules(app);
  const KeyRead read = read_key();
  const std::optional<std::string> key = read ? *read : std::nullopt;
  Json states = Json::array();
  for (const auto code : kToolCodes) states.push_back(tool_state_json(tool_status(app, code, rules, key)));
  return states;
}

CommandOutcome cmd_tools(CommandContext& ctx) { return run_tools(ctx.app, stored_key_reader(ctx.app)); }

}  // namespace vc

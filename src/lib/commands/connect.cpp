#include "lib/commands/connect.hpp"

#include <algorithm>

#include "core/diag/outcome.hpp"
#include "core/engine/config_engine.hpp"
#include "core/rules/version_gate.hpp"
#include "core/rules/writable_tools.hpp"
#include "lib/commands/text_arg.hpp"
#include "lib/engine_access.hpp"
#include "lib/model_cache.hpp"
#include "lib/rules_access.hpp"

namespace vc {
namespace {

struct Checked {
  std::vector<std::string> usable;
  std::string key;
};

// The checks between the lock and the engine, in their order.
Expected<Checked, Problem> check(App& app, std::string_view tool, const std::string& model, const KeyReader& read_key) {
  const Rules rules = current_rules(app);
  if (auto gate = ensure_version_allowed(rules); !gate) return Unexpected(gate.error());
  if (running_version_blocked(rules, tool)) return Unexpected(Problem::blocked());
  Checked checked;
  checked.usable = models_for_tool(app, tool);
  if (std::find(checked.usable.begin(), checked.usable.end(), model) == checked.usable.end())
    return Unexpected(Problem::refused());
  auto key = require_key(read_key());
  if (!key) return Unexpected(key.error());
  checked.key = std::move(*key);
  return checked;
}

}  // namespace

CommandOutcome run_connect(App& app, std::string_view tool, const std::string& model, bool update_model,
                           const KeyReader& read_key) {
  const std::string_view operation = update_model ? "update_models" : "connect";
  if (auto writable = ensure_writable_tool(tool); !writable) return reject(writable.error());

  std::lock_guard lock(app.engine_lock);
  auto checked = check(app, tool, model, read_key);
  Expected<void, Problem> result;
  if (!checked) {
    result = Unexpected(checked.error());
    log_outcome(*app.logger, operation, {{"tool", std::string(tool)}}, checked.error());
  } else {
    result = run_tool_operation(engine_context(app),
                                ToolOperation{operation, tool, model, std::move(checked->usable), std::move(checked->key)});
  }
  if (!result) {
    // update_models is reported as the connect it is.
    report_tool_error(report_context(app), "connect", tool, problem_log_name(result.error()));
    return reject(result.error());
  }
  return Json(nullptr);
}

CommandOutcome cmd_connect(CommandContext& ctx) {
  const auto update = ctx.args.find("updateModel");
  const bool update_model = update != ctx.args.end() && update->is_boolean() && update->get<bool>();
  return run_connect(ctx.app, text_arg(ctx.args, "tool"), text_arg(ctx.args, "model"), update_model,
                     stored_key_reader(ctx.app));
}

}  // namespace vc

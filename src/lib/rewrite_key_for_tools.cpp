#include "lib/rewrite_key_for_tools.hpp"

#include <algorithm>

#include "core/diag/outcome.hpp"
#include "core/engine/change_record.hpp"
#include "core/engine/config_engine.hpp"
#include "core/rules/writable_tools.hpp"
#include "core/tools/inspect_tool.hpp"
#include "lib/engine_access.hpp"
#include "lib/model_cache.hpp"
#include "lib/rules_access.hpp"
#include "lib/tool_env.hpp"

namespace vc {

std::vector<ToolFailure> rewrite_key_for_tools(App& app, const std::string& key) {
  const Rules rules = current_rules(app);
  const EngineContext ctx = engine_context(app);
  std::vector<ToolFailure> failures;
  const auto fail = [&](std::string_view tool, Problem problem) {
    report_tool_error(ctx.report, "connect", tool, problem_log_name(problem));
    failures.push_back(ToolFailure{std::string(tool), std::move(problem)});
  };

  for (std::string_view tool : kWritableTools) {
    auto record = load_record(app.data_dir, tool);
    if (!record) {
      const Problem problem = file_problem(app.home, record.error());
      log_outcome(*app.logger, "rewrite_key", {{"tool", std::string(tool)}}, problem);
      fail(tool, problem);
      continue;
    }
    if (!*record) continue;  // never connected

    const ToolInspection inspection = inspect_tool(ctx.env, tool, app.data_dir, rules);
    if (inspection.flag == ToolFlag::drift) {
      // The user's own values win: nothing is written, logged or reported. The reply
      // still names the tool, which keeps the old key: the file changed under our value,
      // as a write finds a file another program changed.
      failures.push_back(ToolFailure{std::string(tool), file_problem(app.home, FileError::race(inspection.drifted_file))});
      continue;
    }

    auto usable = models_for_tool(app, tool);
    std::string model = (*record)->model;
    if (inspection.model && std::find(usable.begin(), usable.end(), *inspection.model) != usable.end())
      model = *inspection.model;
    auto done = run_tool_operation(ctx, ToolOperation{"rewrite_key", tool, std::move(model), std::move(usable), key});
    if (!done) fail(tool, done.error());
  }
  return failures;
}

}  // namespace vc

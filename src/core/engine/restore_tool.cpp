#include "core/engine/restore_tool.hpp"

#include "core/diag/outcome.hpp"
#include "core/engine/change_record.hpp"
#include "core/engine/path_text.hpp"
#include "core/engine/restore.hpp"
#include "core/rules/writable_tools.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {

Expected<std::vector<std::string>, Problem> restore_tool(const EngineContext& ctx, std::string_view tool) {
  // Read only for the log lines; restore_tool_files reads it again and meets any failure.
  LogFields fields = {{"tool", std::string(tool)}};
  if (auto record = load_record(ctx.data_dir, tool); record && *record) {
    fields.emplace_back("model", (*record)->model);
    for (const auto& file : (*record)->files)
      log_event(*ctx.logger, "INFO", "config_file",
                {{"operation", "restore"}, {"tool", std::string(tool)}, {"file", path_text(file.path)}});
  }

  auto kept = restore_tool_files(ctx.data_dir, tool, tool_config_files(ctx.env, tool));
  if (kept) {
    log_outcome(*ctx.logger, "restore", fields, std::nullopt);
    return std::move(*kept);
  }
  const Problem problem = file_problem(ctx.env.home, kept.error());
  log_outcome(*ctx.logger, "restore", fields, problem);
  report_tool_error(ctx.report, "restore", tool, problem_log_name(problem));
  return Unexpected(problem);
}

RestoreSummary restore_all_tools(const EngineContext& ctx) {
  RestoreSummary summary;
  for (std::string_view tool : kWritableTools) {
    auto kept = restore_tool(ctx, tool);
    if (!kept) {
      summary.failed.push_back(ToolFailure{std::string(tool), kept.error()});
      continue;
    }
    for (const auto& text : *kept) summary.kept.push_back(kept_display_text(ctx.env.home, text));
  }
  if (summary.failed.empty())
    log_event(*ctx.logger, "INFO", "restore_all", {{"result", "ok"}});
  else
    log_event(*ctx.logger, "ERROR", "restore_all", {{"result", "partial"}});
  return summary;
}

}  // namespace vc

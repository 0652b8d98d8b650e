#include "core/tools/tool_status.hpp"

#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "core/doc/load_document.hpp"
#include "core/tools/inspect_tool.hpp"
#include "core/tools/plan_tool_config.hpp"

namespace vc {
namespace {

bool edit_in_place(const Document& document, const ConfigEdit& edit) {
  const auto current = get_at_path(document, edit.path);
  if (!edit.value) return !current.has_value();
  return current && json_equal(*current, *edit.value);
}

}  // namespace

bool is_outdated(const std::vector<FilePlan>& plan) {
  for (const auto& file : plan) {
    const auto document = load_document(file.path, file.format);
    if (!document) return true;
    for (const auto& edit : file.edits)
      if (!edit_in_place(*document, edit)) return true;
  }
  return false;
}

ToolInspection tool_status(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                           const Rules& rules, const StatusInput& in, Logger& logger) {
  ToolInspection inspection = inspect_tool(env, tool, records_dir, rules);
  if (inspection.connected && !inspection.flag && inspection.model && in.key && !in.usable.empty()) {
    const auto plan = plan_tool_config(env, tool, PlanInput{*inspection.model, in.usable, *in.key, in.base});
    inspection.outdated = is_outdated(plan);
  }
  log_event(logger, "INFO", "tool_detected", tool_detected_fields(inspection));
  return inspection;
}

LogFields tool_detected_fields(const ToolInspection& inspection) {
  std::string status = inspection.flag ? tool_flag_word(*inspection.flag) : inspection.outdated ? "outdated" : "normal";
  return {{"tool", inspection.id},
          {"installed", inspection.installed ? "true" : "false"},
          {"connected", inspection.connected ? "true" : "false"},
          {"status", std::move(status)}};
}

}  // namespace vc

#include "core/diag/outcome.hpp"

#include <array>

namespace vc {

void log_outcome(Logger& logger, std::string_view event, LogFields fields, const std::optional<Problem>& problem) {
  if (!problem) {
    fields.emplace_back("result", "ok");
    log_event(logger, "INFO", event, fields);
    return;
  }
  fields.emplace_back("result", "failed");
  fields.emplace_back("problem", problem_log_name(*problem));
  if (problem->type == Problem::Type::file) {
    const FileError& e = problem->error;
    switch (e.kind) {
      case FileErrorKind::permission:
      case FileErrorKind::race:
      case FileErrorKind::io:
        fields.emplace_back("file", e.file);
        break;
      case FileErrorKind::parse:
        fields.emplace_back("file", e.file);
        if (e.line != 0) fields.emplace_back("line", std::to_string(e.line));
        break;
      case FileErrorKind::record:
        break;
    }
  }
  log_event(logger, "ERROR", event, fields);
}

void report_tool_error(const ReportContext& ctx, std::string_view kind, std::string_view tool,
                       std::string_view code) {
  // Antigravity and DeepSeek Harness only get a guide; nothing of theirs is reported.
  static constexpr std::array<std::string_view, 8> kReported = {"cc", "cx", "oc", "cd", "km", "gm", "wb", "ch"};
  bool known = false;
  for (auto t : kReported) known = known || t == tool;
  if (!known) return;
  std::string report_code;
  report_code.append(tool).append(":").append(code);
  (void)report_event(ctx, "error", std::string(kind), std::move(report_code), std::nullopt);
}

}  // namespace vc

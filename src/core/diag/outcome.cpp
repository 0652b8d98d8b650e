// Placeholder until outcome logging lands.
#include "core/diag/outcome.hpp"

namespace vc {

void log_outcome(Logger& logger, std::string_view event, LogFields fields, const std::optional<Problem>& problem) {
  fields.emplace_back("result", problem ? "failed" : "ok");
  log_event(logger, problem ? "ERROR" : "INFO", event, fields);
}

void report_tool_error(const ReportContext&, std::string_view, std::string_view, std::string_view) {}

}  // namespace vc

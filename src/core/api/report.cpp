// Placeholder until the report sender lands.
#include "core/api/report.hpp"

namespace vc {

bool report_allowed(const std::string&, const std::string&, const std::string&) { return false; }

std::optional<TaskHandle> report_event(const ReportContext&, std::string, std::string, std::string,
                                       std::optional<std::string>) {
  return std::nullopt;
}

}  // namespace vc

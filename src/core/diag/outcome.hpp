// How operations record their end: one outcome line, and an error report per tool.
#pragma once

#include <optional>
#include <string_view>

#include "core/api/report.hpp"
#include "core/diag/logger.hpp"
#include "core/diag/problem.hpp"

namespace vc {

void log_outcome(Logger& logger, std::string_view event, LogFields fields,
                 const std::optional<Problem>& problem);

void report_tool_error(const ReportContext& ctx, std::string_view kind, std::string_view tool,
                       std::string_view code);

}  // namespace vc

// Placeholder until the redacting writer lands: keeps the interface linkable.
#include "core/diag/logger.hpp"

namespace vc {

std::string format_log_line(const Logger&, std::string_view level, std::string_view event,
                            const LogFields&) {
  return std::string(level) + " " + std::string(event) + "\n";
}

Expected<void, std::error_code> append_log_line(Logger&, std::string_view) { return {}; }

void log_event(Logger& logger, std::string_view level, std::string_view event, const LogFields& fields) {
  auto line = format_log_line(logger, level, event, fields);
  std::lock_guard lock(logger.lock);
  (void)append_log_line(logger, line);
}

}  // namespace vc

#include "core/diag/logger.hpp"

namespace vc {

void log_event(Logger& logger, std::string_view level, std::string_view event, const LogFields& fields) {
  // Formatting (the costly redaction) happens outside the lock, so lines format in
  // parallel and only the file step is serialised.
  const std::string line = format_log_line(logger, level, event, fields);
  std::lock_guard lock(logger.lock);
  (void)append_log_line(logger, line);
}

}  // namespace vc

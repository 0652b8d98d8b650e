#include "core/diag/logger.hpp"

#include <thread>

namespace vc {

void log_event(Logger& logger, std::string_view level, std::string_view event, const LogFields& fields) {
  // Formatting (the costly redaction) happens outside the lock, so lines format in
  // parallel and only the file step is serialised.
  const std::string line = format_log_line(logger, level, event, fields);
  std::lock_guard lock(logger.lock);
  (void)append_log_line(logger, line);
}

std::unique_lock<std::mutex> lock_log_within(Logger& logger, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(logger.lock, std::try_to_lock);
  while (!lock.owns_lock() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)lock.try_lock();
  }
  return lock;
}

}  // namespace vc

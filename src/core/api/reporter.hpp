// Shared state of error reports: the limits of this run and the installation id.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/diag/logger.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {

using MonotonicTime = std::chrono::steady_clock::time_point;

// The uptime clock: steady_clock is CLOCK_MONOTONIC on Linux, which stands still while
// the computer sleeps, so a report window does not run out during a suspend.
inline MonotonicTime monotonic_now() { return std::chrono::steady_clock::now(); }

struct ReportState {
  std::map<std::pair<std::string, std::string>, MonotonicTime> sent;  // (kind, code) → last accepted
  unsigned count = 0;                                                 // accepted in this run
  std::optional<Uuid> install_id;
};

struct Reporter {
  std::filesystem::path data_dir;
  std::shared_ptr<Logger> logger;
  std::mutex lock;
  ReportState state;
  // Read once per report under `lock`; tests put their own clock here.
  std::function<MonotonicTime()> clock = monotonic_now;
};

}  // namespace vc

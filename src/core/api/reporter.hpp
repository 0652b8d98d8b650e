// Shared state of error reports: the limits of this run and the installation id.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/diag/logger.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {

struct ReportState {
  std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> sent;
  unsigned count = 0;
  std::optional<Uuid> install_id;
};

struct Reporter {
  std::filesystem::path data_dir;
  std::shared_ptr<Logger> logger;
  std::mutex lock;
  ReportState state;
};

}  // namespace vc

// The one application state, built by the setup hook and read by every command body.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api_client.hpp"
#include "core/api/report.hpp"
#include "core/api/reporter.hpp"
#include "core/brand/brand.hpp"
#include "core/diag/logger.hpp"
#include "core/keys/key_store.hpp"
#include "core/rules/rules.hpp"
#include "core/tools/status_memo.hpp"
#include "platform/http/http_client.hpp"

namespace vc {



// A single-permit lock that is only ever tried, never waited for.
class PermitLock {
 public:
  bool try_acquire() {
    bool expected = false;
    return taken_.compare_exchange_strong(expected, true);
  }
  void release() { taken_.store(false); }

 private:
  std::atomic<bool> taken_{false};
};

template <class T>
struct Guarded {
  std::mutex lock;
  T value;
};

struct App {
  std::filesystem::path home;
  std::filesystem::path app_data_dir;
  std::filesystem::path local_data_dir;
  std::vector<std::filesystem::path> path_dirs;
  std::vector<std::filesystem::path> app_dirs;
  std::optional<std::filesystem::path> claude_config_dir;
  std::optional<std::filesystem::path> codex_home;
  std::optional<std::filesystem::path> xdg_config_home;
  std::optional<std::filesystem::path> claude_user_data_dir;
  std::optional<std::filesystem::path> kimi_code_home;
  std::optional<std::filesystem::path> dsh_home;
  const Brand* brand = nullptr;
  std::filesystem::path data_dir;
  std::filesystem::path panic_marker;
  ApiClient api;
  std::string session_id;
  std::shared_ptr<KeyCache> key_cache;
  std::shared_ptr<Reporter> reporter;
  std::shared_ptr<Logger> logger;
  Guarded<std::optional<std::chrono::steady_clock::time_point>> last_upload;
  Guarded<Rules> rules;
  Guarded<std::vector<std::string>> models;
  std::mutex engine_lock;
  PermitLock update_lock;
  // The tools status of the last refresh, reused while nothing it read has changed.
  StatusMemo status_memo;
};

}  // namespace vc

namespace vc {

inline ReportContext report_context(const App& app) { return ReportContext{app.reporter, app.api, app.key_cache}; }

}  // namespace vc

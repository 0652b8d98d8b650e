// Error reports to the service: vocabulary check, per-run limits, background send.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/api/api_client.hpp"
#include "core/api/reporter.hpp"
#include "core/keys/key_store.hpp"
#include "platform/runtime/runtime.hpp"

namespace vc {

inline constexpr unsigned REPORTS_PER_RUN = 30;
inline constexpr long REPORT_REPEAT_SECS = 600;
inline constexpr long REPORT_TIMEOUT_SECS = 10;
// Nobody reads the reply; like a usage event's, a chatty one is cut off at this size.
inline constexpr std::uint64_t REPORT_MAX_BODY_BYTES = 64u << 10;

// What a report task needs: shares of the report state, the service client and the key.
struct ReportContext {
  std::shared_ptr<Reporter> reporter;
  ApiClient api;
  std::shared_ptr<KeyCache> key_cache;
};

// Event error|activated; kind ui|test|crash|update|connect|restore|key_check; code 1 to
// 40 bytes of a-z 0-9 - . : _
bool report_allowed(const std::string& event, const std::string& kind, const std::string& code);

// Starts one report in the background and returns its task, or none when the report is
// dropped at once. No key: authorise with the stored key, if any. The limits (30 per
// run, one per kind and code per 600 s) are counted before the request is sent, so a
// failed request still counts.
std::optional<TaskHandle> report_event(const ReportContext& ctx, std::string event, std::string kind,
                                       std::string code, std::optional<std::string> key);

}  // namespace vc

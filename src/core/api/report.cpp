#include "core/api/report.hpp"

#include <array>
#include <string_view>

#include "core/api/client_metadata.hpp"
#include "core/api/install_id.hpp"

namespace vc {
namespace {

bool report_code_allowed(const std::string& code) {
  if (code.empty() || code.size() > 40) return false;
  for (unsigned char c : code) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Steps under the Reporter's lock: the limits, the id and the bookkeeping. Done before
// the request exists, so a failed send still counts.
std::optional<Uuid> accept_report(Reporter& reporter, const std::string& kind, const std::string& code) {
  std::lock_guard lock(reporter.lock);
  ReportState& state = reporter.state;
  const MonotonicTime now = reporter.clock();
  if (state.count >= REPORTS_PER_RUN) return std::nullopt;
  const auto pair = std::make_pair(kind, code);
  if (auto it = state.sent.find(pair); it != state.sent.end()) {
    const auto elapsed = now > it->second ? std::chrono::floor<std::chrono::seconds>(now - it->second).count() : 0;
    if (elapsed < REPORT_REPEAT_SECS) return std::nullopt;
  }
  auto id = load_or_create_install_id(state, reporter.data_dir);
  if (!id) return std::nullopt;
  state.count += 1;
  state.sent[pair] = now;
  return *id;
}

void run_report(const ReportContext& ctx, const std::string& event, const std::string& kind,
                const std::string& code, std::optional<std::string> key) {
  if (!report_allowed(event, kind, code) || !ctx.reporter) return;
  const auto id = accept_report(*ctx.reporter, kind, code);
  if (!id) return;

  Json body = client_metadata_json(*id);
  body["event"] = event;
  body["kind"] = kind;
  body["code"] = code;

  HttpRequest request;
  request.method = "POST";
  request.url = ctx.api.origin + "/api/desktop/report";
  request.timeout = std::chrono::seconds(REPORT_TIMEOUT_SECS);
  request.max_body_bytes = REPORT_MAX_BODY_BYTES;
  request.headers.push_back({"Content-Type", "application/json", false});
  if (!key && ctx.key_cache) {
    // No key or a keychain failure: the report goes without authorisation.
    auto stored = cached_api_key(*ctx.key_cache);
    if (stored && *stored) key = std::move(**stored);
  }
  if (key) request.headers.push_back({"Authorization", "Bearer " + *key, true});
  request.body = body.dump();

  if (ctx.reporter->logger) log_event(*ctx.reporter->logger, "INFO", "report", {{"kind", kind}, {"code", code}});
  // The answer and any failure of the exchange mean nothing to the caller.
  if (ctx.api.client) (void)ctx.api.client->send(request);
}

}  // namespace

bool report_allowed(const std::string& event, const std::string& kind, const std::string& code) {
  static constexpr std::array<std::string_view, 7> kKinds = {"ui",      "test",    "crash",    "update",
                                                             "connect", "restore", "key_check"};
  if (event != "error" && event != "activated") return false;
  bool kind_ok = false;
  for (auto k : kKinds) kind_ok = kind_ok || k == kind;
  return kind_ok && report_code_allowed(code);
}

std::optional<TaskHandle> report_event(const ReportContext& ctx, std::string event, std::string kind,
                                       std::string code, std::optional<std::string> key) {
  if (!report_allowed(event, kind, code)) return std::nullopt;
  return spawn([ctx, event = std::move(event), kind = std::move(kind), code = std::move(code),
                key = std::move(key)]() mutable { run_report(ctx, event, kind, code, std::move(key)); });
}

}  // namespace vc

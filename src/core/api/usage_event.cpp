#include "core/api/usage_event.hpp"

#include <algorithm>
#include <array>

#include "core/brand/brand.hpp"
#include "core/diag/logger.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {
namespace {

constexpr std::array<std::string_view, 5> kEventNames = {
    "desktop_app_opened", "desktop_key_checked", "desktop_tool_restored", "desktop_tool_connected",
    "desktop_connection_tested"};

// The reply is never read; a short cap ends a chatty one early.
constexpr std::uint64_t kReplyCap = 64u << 10;

}  // namespace

bool is_usage_event_name(std::string_view name) {
  return std::find(kEventNames.begin(), kEventNames.end(), name) != kEventNames.end();
}

bool is_event_token(std::string_view text) {
  if (text.size() > 40) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
  });
}

// The same clock text as the log's time stamps.
std::string usage_event_time(std::chrono::system_clock::time_point now) { return log_time_text(now); }

Json usage_event_body(const UsageEvent& e) {
  Json page = Json::object();
  page["path"] = "/desktop-app";
  Json properties = Json::object();
  properties["source"] = "desktop_app";
  properties["detail"] = e.detail;
  properties["app_version"] = app_version();
  properties["os"] = "macos";
  properties["arch"] = "x86_64";

  Json body = Json::object();
  body["eventId"] = e.event_id;
  body["eventName"] = e.name;
  body["eventType"] = "custom";
  body["occurredAt"] = e.occurred_at;
  body["anonymousId"] = e.anonymous_id;
  body["sessionId"] = e.session_id;
  body["page"] = std::move(page);
  body["properties"] = std::move(properties);
  return body;
}

bool send_usage_event(const ApiClient& api, std::string_view session_id, std::string_view name,
                      std::string_view anonymous, std::string_view detail, std::chrono::system_clock::time_point now,
                      std::chrono::milliseconds timeout) {
  if (!is_usage_event_name(name)) return false;
  if (!is_event_token(detail) || !is_event_token(anonymous)) return false;
  auto id = random_uuid_v4();
  if (!id) return false;  // no entropy: no event rather than a made-up id

  UsageEvent event{uuid_text(*id),       std::string(name),       usage_event_time(now),
                   std::string(anonymous), std::string(session_id), std::string(detail)};
  HttpRequest request;
  request.method = "POST";
  request.url = api.origin + "/api/analytics/events";
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = usage_event_body(event).dump(-1, ' ', false, Json::error_handler_t::replace);
  request.timeout = timeout;
  request.max_body_bytes = kReplyCap;
  (void)api.client->send(request);
  return true;
}

}  // namespace vc

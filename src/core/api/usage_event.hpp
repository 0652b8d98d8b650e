// Anonymous usage events from the page, forwarded to the service's analytics endpoint.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/api/api_client.hpp"
#include "core/diag/problem.hpp"

namespace vc {

inline constexpr int TRACK_TIMEOUT_SECS = 10;

// One of the five accepted event names, byte for byte.
bool is_usage_event_name(std::string_view name);

// At most 40 bytes of ASCII letters, digits, '-', '_' and ':'; empty passes.
bool is_event_token(std::string_view text);

// YYYY-MM-DDTHH:MM:SS.000Z in UTC; the fraction is dropped and a time before 1970
// counts as 1970-01-01T00:00:00.000Z.
std::string usage_event_time(std::chrono::system_clock::time_point now);

struct UsageEvent {
  std::string event_id;  // hyphenated lower-case version-4 UUID
  std::string name;
  std::string occurred_at;
  std::string anonymous_id;
  std::string session_id;
  std::string detail;
};

// The event body, keys in the order the analytics endpoint documents.
Json usage_event_body(const UsageEvent& event);

// Checks name, detail and anonymous id, then posts the event without authorisation
// and waits for the exchange to end. Every failure is silent. True when a request
// was sent (whatever came back).
bool send_usage_event(const ApiClient& api, std::string_view session_id, std::string_view name,
                      std::string_view anonymous, std::string_view detail,
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
                      std::chrono::milliseconds timeout = std::chrono::seconds(TRACK_TIMEOUT_SECS));

}  // namespace vc

// The rules document from the service: fetched, read, and trusted only when every
// download link in it points at the service.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/api/api_client.hpp"
#include "core/diag/logger.hpp"
#include "core/rules/rules.hpp"

namespace vc {

inline constexpr const char* RULES_PATH = "/desktop/desktop-rules.json";
inline constexpr int RULES_TIMEOUT_SECS = 15;
// A rules document is a few KiB; a larger reply is refused while it arrives.
inline constexpr std::uint64_t RULES_MAX_BODY_BYTES = 1u << 20;

// GET the document (no key sent), read it and check its download links. None on any
// failure: no answer in time, a status outside 2xx (a redirect included), a body that
// cannot be read, a document the rules reader rejects, an untrusted link.
std::optional<Rules> fetch_trusted_rules(const ApiClient& api, std::string_view domain,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(RULES_TIMEOUT_SECS));

// The whole rules fetch: the log line, and on success `replace` with the new rules.
void fetch_rules(const ApiClient& api, std::string_view domain, Logger& logger,
                 const std::function<void(Rules)>& replace,
                 std::chrono::milliseconds timeout = std::chrono::seconds(RULES_TIMEOUT_SECS));

}  // namespace vc

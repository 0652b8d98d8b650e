// The one authorised read of the service's model and billing API.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "core/api/api_client.hpp"
#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc {

inline constexpr int API_TIMEOUT_SECS = 30;

// A model list of a few thousand entries with metadata stays far below this; a larger
// reply is refused while it arrives instead of filling memory.
inline constexpr std::uint64_t API_MAX_BODY_BYTES = 8u << 20;

// GET origin + path with the key as a bearer token. The parsed JSON of a 2xx reply,
// whatever its shape; a non-2xx status (a redirect included) classified from the
// status and body; net when no whole reply arrives in time or a 2xx body is not JSON.
Expected<Json, ApiFailure> api_get(const ApiClient& api, std::string_view path, std::string_view key,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(API_TIMEOUT_SECS));

// The status of a reply as the classifier takes it.
std::uint16_t reply_status(long status);

// The Authorization header for a key, hidden from every trace.
HttpHeader bearer_header(std::string_view key);

}  // namespace vc

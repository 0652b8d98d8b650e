// The diagnostics upload: the gate between attempts, the body, the POST and what the
// service's answer means.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/api/api_client.hpp"
#include "core/api/reporter.hpp"
#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {

inline constexpr long UPLOAD_MIN_INTERVAL_SECS = 120;
inline constexpr int UPLOAD_TIMEOUT_SECS = 60;
// The answer is a short code; a longer reply is refused while it arrives.
inline constexpr std::uint64_t UPLOAD_REPLY_MAX_BYTES = 64u << 10;

// The command's whole failure vocabulary, in this order.
enum class UploadFailure { tooLarge, tooMany, net, server };
const char* upload_failure_text(UploadFailure failure);

// Open when no attempt is stored, or when the stored one is not later than now and at
// least 120 whole seconds lie between them.
bool upload_gate_open(const std::optional<MonotonicTime>& last, MonotonicTime now);

// The body's JSON text: the client description {installId, appVersion, os, arch, brand}
// followed by `log`, compact, as nlohmann's dump writes it.
std::string upload_body(const Uuid& install_id, std::string_view log_text);

// POST origin + "/api/desktop/logs" with the body as JSON, authorised with the key when
// one is given. The service's code exactly as received, or the failure.
Expected<std::string, UploadFailure> post_log_upload(
    const ApiClient& api, std::string body, const std::optional<std::string>& key,
    std::chrono::milliseconds timeout = std::chrono::seconds(UPLOAD_TIMEOUT_SECS));

// What a whole reply means: 429 tooMany, 413 tooLarge, any status but 200 server; a 200
// whose body is not {"success": true, "data": {"code": <text not blank>}} server.
Expected<std::string, UploadFailure> upload_reply_code(long status, std::string_view body);

}  // namespace vc

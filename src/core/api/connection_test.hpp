// One tiny model request through the service, in the wire protocol the tool's
// configuration would use for the model.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/api/api_client.hpp"
#include "core/diag/problem.hpp"
#include "core/tools/provider_protocol.hpp"
#include "platform/base/expected.hpp"

namespace vc {

inline constexpr std::string_view TEST_PROMPT = "Reply with exactly: ok";
inline constexpr int TEST_MAX_TOKENS = 32;
inline constexpr int TEST_TIMEOUT_SECS = 90;
inline constexpr std::string_view ANTHROPIC_VERSION = "2023-06-01";

// A 32-token answer, or an error page, is far below this.
inline constexpr std::uint64_t TEST_MAX_BODY_BYTES = 1u << 20;

struct TestRequest {
  std::string path;  // appended to the request origin
  Json body;
};

// The path and body of the request form. The model id goes into the Google path as it
// is; no escaping is added.
TestRequest connection_test_request(ProviderProtocol protocol, std::string_view model);

// Whether a model id can go into a request as it is: no "/", "\\", "?", "#" or "%",
// no white space and no control character, any of which could take the request to
// another path or query of the service.
bool model_id_sendable(std::string_view model);

// A reply passes when `content`, else `output`, else `choices`, else `candidates` holds
// a non-empty array; the answer's text is not examined.
bool connection_test_reply_passes(const Json& reply);

// Sends the request chosen by tool and model. A model id that is not sendable fails
// with model before anything is sent. Transport failures and a body that cannot be
// read are net; a non-2xx status is classified; a 2xx body that is not JSON,
// or holds no answer, is busy.
Expected<void, ApiFailure> send_connection_test(
    const ApiClient& api, std::string_view key, std::string_view tool, std::string_view model,
    std::chrono::milliseconds timeout = std::chrono::seconds(TEST_TIMEOUT_SECS));

// The code an error report carries for a failed test: the fail code of an api
// problem, busy for every other problem.
std::string connection_test_report_code(const Problem& problem);

}  // namespace vc

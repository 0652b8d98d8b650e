#include "core/api/api_get.hpp"

#include "core/api/failure_classifier.hpp"
#include "core/api/reply_json.hpp"

namespace vc {

std::uint16_t reply_status(long status) {
  if (status < 0 || status > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(status);
}

HttpHeader bearer_header(std::string_view key) {
  return HttpHeader{"Authorization", "Bearer " + std::string(key), /*sensitive=*/true};
}

Expected<Json, ApiFailure> api_get(const ApiClient& api, std::string_view path, std::string_view key,
                                   std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.method = "GET";
  request.url = api.origin + std::string(path);
  request.headers.push_back(bearer_header(key));
  request.timeout = timeout;
  request.max_body_bytes = API_MAX_BODY_BYTES;

  auto response = api.client->send(request);
  if (!response) return Unexpected(ApiFailure::net);
  if (response->status < 200 || response->status > 299)
    return Unexpected(classify_api_failure(reply_status(response->status), response->body));
  auto value = parse_reply_json(response->body);
  if (!value) return Unexpected(ApiFailure::net);
  return std::move(*value);
}

}  // namespace vc

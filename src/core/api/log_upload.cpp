#include "core/api/log_upload.hpp"

#include "core/api/api_get.hpp"
#include "core/api/client_metadata.hpp"
#include "core/api/reply_json.hpp"
#include "platform/base/json_string.hpp"
#include "platform/unicode/white_space.hpp"

namespace vc {

const char* upload_failure_text(UploadFailure failure) {
  switch (failure) {
    case UploadFailure::tooLarge: return "tooLarge";
    case UploadFailure::tooMany: return "tooMany";
    case UploadFailure::net: return "net";
    case UploadFailure::server: return "server";
  }
  return "server";
}

bool upload_gate_open(const std::optional<MonotonicTime>& last, MonotonicTime now) {
  if (!last) return true;
  // A stored time later than now (a clock that went back) keeps the gate shut.
  if (*last > now) return false;
  return std::chrono::floor<std::chrono::seconds>(now - *last).count() >= UPLOAD_MIN_INTERVAL_SECS;
}

std::string upload_body(const Uuid& install_id, std::string_view log_text) {
  // The log, up to a mebibyte, is escaped straight into the body, sized once: no JSON
  // value holds a copy of it first.
  const std::string client = client_metadata_json(install_id).dump();
  constexpr std::string_view kLog = ",\"log\":";
  std::string body;
  body.reserve(client.size() + kLog.size() + json_string_size(log_text));
  body.append(client, 0, client.size() - 1);  // without its closing brace
  body += kLog;
  append_json_string(body, log_text);
  body += '}';
  return body;
}

Expected<std::string, UploadFailure> upload_reply_code(long status, std::string_view body) {
  if (status == 429) return Unexpected(UploadFailure::tooMany);
  if (status == 413) return Unexpected(UploadFailure::tooLarge);
  if (status != 200) return Unexpected(UploadFailure::server);
  const auto reply = parse_reply_json(body);
  if (!reply || !reply->is_object()) return Unexpected(UploadFailure::server);
  const auto success = reply->find("success");
  if (success == reply->end() || !success->is_boolean() || !success->get<bool>())
    return Unexpected(UploadFailure::server);
  const auto data = reply->find("data");
  if (data == reply->end() || !data->is_object()) return Unexpected(UploadFailure::server);
  const auto code = data->find("code");
  if (code == data->end() || !code->is_string()) return Unexpected(UploadFailure::server);
  const std::string& text = code->get_ref<const std::string&>();
  if (is_white_space_only(text)) return Unexpected(UploadFailure::server);
  return text;  // exactly as received, not trimmed
}

Expected<std::string, UploadFailure> post_log_upload(const ApiClient& api, std::string body,
                                                     const std::optional<std::string>& key,
                                                     std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.method = "POST";
  request.url = api.origin + "/api/desktop/logs";
  request.timeout = timeout;
  request.max_body_bytes = UPLOAD_REPLY_MAX_BYTES;
  request.headers.push_back({"Content-Type", "application/json", false});
  if (key) request.headers.push_back(bearer_header(*key));
  request.body = std::move(body);

  auto response = api.client->send(request);
  if (!response) {
    // A reply too long to be a code: the client stopped reading it, and with it lost the
    // status, so nothing tells it from any other reply that is no code.
    if (response.error().kind == HttpErrorKind::too_large) return Unexpected(UploadFailure::server);
    return Unexpected(UploadFailure::net);
  }
  return upload_reply_code(response->status, response->body);
}

}  // namespace vc

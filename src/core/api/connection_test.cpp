#include "core/api/connection_test.hpp"

#include "core/api/api_get.hpp"
#include "core/api/failure_classifier.hpp"
#include "core/api/reply_json.hpp"
#include "platform/base/utf8.hpp"
#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

Json user_message() {
  Json m = Json::object();
  m["role"] = "user";
  m["content"] = TEST_PROMPT;
  return m;
}

}  // namespace

bool model_id_sendable(std::string_view model) {
  for (std::size_t i = 0; i < model.size();) {
    const char32_t c = next_code_point(model, i);
    switch (c) {
      case '/': case '\\': case '?': case '#': case '%':
        return false;
      default:
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || is_white_space(c)) return false;
    }
  }
  return true;
}

TestRequest connection_test_request(ProviderProtocol protocol, std::string_view model) {
  TestRequest r;
  r.body = Json::object();
  switch (protocol) {
    case ProviderProtocol::Anthropic:
    case ProviderProtocol::OpenAiCompatible:
      r.path = protocol == ProviderProtocol::Anthropic ? "/v1/messages" : "/v1/chat/completions";
      r.body["model"] = std::string(model);
      r.body["max_tokens"] = TEST_MAX_TOKENS;
      r.body["messages"] = Json::array({user_message()});
      break;
    case ProviderProtocol::OpenAiResponses:
      r.path = "/v1/responses";
      r.body["model"] = std::string(model);
      r.body["input"] = TEST_PROMPT;
      break;
    case ProviderProtocol::Google: {
      r.path = "/v1beta/models/" + std::string(model) + ":generateContent";
      Json part = Json::object();
      part["text"] = TEST_PROMPT;
      Json content = Json::object();
      content["role"] = "user";
      content["parts"] = Json::array({part});
      r.body["contents"] = Json::array({content});
      break;
    }
  }
  return r;
}

bool connection_test_reply_passes(const Json& reply) {
  if (!reply.is_object()) return false;
  for (const char* key : {"content", "output", "choices", "candidates"}) {
    auto it = reply.find(key);
    if (it != reply.end() && it->is_array() && !it->empty()) return true;
  }
  return false;
}

Expected<void, ApiFailure> send_connection_test(const ApiClient& api, std::string_view key, std::string_view tool,
                                                std::string_view model, std::chrono::milliseconds timeout) {
  if (!model_id_sendable(model)) return Unexpected(ApiFailure::model);
  const TestRequest form = connection_test_request(provider_protocol(tool, model), model);
  HttpRequest request;
  request.method = "POST";
  request.url = api.origin + form.path;
  request.headers.push_back(bearer_header(key));
  request.headers.push_back({"anthropic-version", std::string(ANTHROPIC_VERSION)});
  request.headers.push_back({"Content-Type", "application/json"});
  // A model id from the page may hold bytes that are not UTF-8; they are replaced
  // rather than allowed to stop the serialiser.
  request.body = form.body.dump(-1, ' ', false, Json::error_handler_t::replace);
  request.timeout = timeout;
  request.max_body_bytes = TEST_MAX_BODY_BYTES;

  auto response = api.client->send(request);
  if (!response) return Unexpected(ApiFailure::net);
  if (response->status < 200 || response->status > 299)
    return Unexpected(classify_api_failure(reply_status(response->status), response->body));
  auto reply = parse_reply_json(response->body);
  if (!reply || !connection_test_reply_passes(*reply)) return Unexpected(ApiFailure::busy);
  return {};
}

std::string connection_test_report_code(const Problem& problem) {
  if (problem.type == Problem::Type::api) return api_failure_code(problem.fail);
  return "busy";
}

}  // namespace vc

// An HTTP client that sends nothing: it keeps every request handed to it (time-out,
// reply cap, headers, body) and answers from a function, so tests read the values the
// code gives the client instead of waiting for them to run out.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/http/http_client.hpp"

namespace vc::test {

class RecordingClient final : public HttpClient {
 public:
  using Answer = std::function<Expected<HttpResponse, HttpError>(const HttpRequest&)>;

  explicit RecordingClient(Answer answer = nullptr, HttpClientSettings settings = {})
      : HttpClient(std::move(settings)), answer_(std::move(answer)) {}

  Expected<HttpResponse, HttpError> send(const HttpRequest& request) const override {
    {
      std::lock_guard lock(m_);
      requests_.push_back(request);
    }
    if (answer_) return answer_(request);
    return Unexpected(HttpError{HttpErrorKind::connect, "recording client: nothing is sent"});
  }

  std::vector<HttpRequest> requests() const {
    std::lock_guard lock(m_);
    return requests_;
  }

 private:
  Answer answer_;
  mutable std::mutex m_;
  mutable std::vector<HttpRequest> requests_;
};

// A 200 reply with this body.
inline Expected<HttpResponse, HttpError> reply_json(std::string body, long status = 200) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

}  // namespace vc::test

// The HTTPS client on libcurl: system trust store, proxies from the environment,
// no redirects, a connect time-out and a time-out per request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/expected.hpp"

namespace vc {

struct HttpClientSettings {
  std::string user_agent;  // empty: libcurl sends none
  bool follow_redirects = false;
  std::chrono::seconds connect_timeout{15};
  bool use_proxy = true;  // false: no proxy at all, whatever the environment says
  // Extra CA bundle file, for a test's throw-away authority; empty: the system store only.
  std::string extra_ca_file;
};

struct HttpHeader {
  std::string name;
  std::string value;
  bool sensitive = false;  // never written to any trace
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{0};  // whole exchange; 0 = none
  // Read time-out: the transfer fails (as a time-out) when, once connected, no byte
  // arrives for this long. Checked about once a second.
  std::optional<std::chrono::seconds> read_timeout;
  std::uint64_t max_body_bytes = 0;  // 0 = no limit; more fails with too_large
  // Called as bytes arrive (downloaded so far, total when announced). Return false to stop.
  std::function<bool(std::uint64_t, std::optional<std::uint64_t>)> on_progress;
  // When set, the body of a 2xx reply goes here chunk by chunk (with the announced length,
  // if any) instead of into the response, and max_body_bytes does not apply to it.
  // Return false to stop (the send fails as cancelled).
  std::function<bool(std::string_view, std::optional<std::uint64_t>)> on_chunk;
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
  std::optional<std::string> header(std::string_view lower_name) const;
};

enum class HttpErrorKind { timeout, connect, too_large, cancelled, other };

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::other;
  std::string message;
};

// The client interface every request goes through. `create` builds the libcurl client;
// tests put a client of their own behind the same interface.
class HttpClient {
 public:
  // Fails when the settings cannot be honoured (a control character in the User-Agent).
  static Expected<std::shared_ptr<const HttpClient>, std::string> create(HttpClientSettings s);
  static std::shared_ptr<const HttpClient> create_default();

  virtual ~HttpClient() = default;
  // Sends one request and waits for the whole reply (at most `max_body_bytes` of it).
  virtual Expected<HttpResponse, HttpError> send(const HttpRequest& request) const;
  const HttpClientSettings& settings() const { return settings_; }

  explicit HttpClient(HttpClientSettings s) : settings_(std::move(s)) {}

 private:
  HttpClientSettings settings_;
};

}  // namespace vc

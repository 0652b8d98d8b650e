#include "platform/http/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/base/ascii.hpp"

namespace vc {
namespace {

void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl;
  const HttpRequest* request;
  HttpResponse response;
  bool too_large = false;
  bool cancelled = false;
  // The read time-out's clock: when the server last sent anything (none while connecting).
  std::optional<std::chrono::steady_clock::time_point> last_data;
  bool read_timed_out = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->request->read_timeout) t->last_data = std::chrono::steady_clock::now();
  if (t->request->on_chunk) {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) {
      curl_off_t length = -1;
      curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      std::optional<std::uint64_t> total;
      if (length >= 0) total = static_cast<std::uint64_t>(length);
      if (t->request->on_chunk(std::string_view(data, n), total)) return n;
      t->cancelled = true;
      return 0;
    }
  }
  const auto limit = t->request->max_body_bytes;
  if (limit != 0 && t->response.body.size() + n > limit) {
    t->too_large = true;
    return 0;  // makes curl fail with a write error
  }
  t->response.body.append(data, n);
  return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->read_timeout) t->last_data = std::chrono::steady_clock::now();
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) t->response.headers.clear();  // a new response (100 Continue)
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name = ascii_lower(line.substr(0, colon));
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    t->response.headers.emplace_back(std::move(name), std::string(value));
  }
  return size * count;
}

// Called while the transfer runs, about once a second when nothing arrives: the read
// time-out ends a wait for data that lasts too long (curl's low-speed limit averages over
// a window and ends several seconds late).
bool read_wait_too_long(Transfer& t) {
  const auto limit = t.request->read_timeout;
  if (!limit) return false;
  const auto now = std::chrono::steady_clock::now();
  curl_off_t connected = 0;
  curl_easy_getinfo(t.curl, CURLINFO_CONNECT_TIME_T, &connected);
  if (connected == 0 || !t.last_data) {
    t.last_data = now;  // still connecting: the connect time-out applies
    return false;
  }
  return now - *t.last_data >= *limit;
}

int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (read_wait_too_long(*t)) {
    t->read_timed_out = true;
    return 1;
  }
  if (!t->request->on_progress) return 0;
  std::optional<std::uint64_t> total;
  if (dltotal > 0) total = static_cast<std::uint64_t>(dltotal);
  if (!t->request->on_progress(static_cast<std::uint64_t>(dlnow), total)) {
    t->cancelled = true;
    return 1;
  }
  return 0;
}

bool has_control_character(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return std::nullopt;
}

Expected<std::shared_ptr<const HttpClient>, std::string> HttpClient::create(HttpClientSettings s) {
  if (has_control_character(s.user_agent)) return Unexpected(std::string("invalid User-Agent"));
  ensure_curl();
  return std::make_shared<const HttpClient>(std::move(s));
}

std::shared_ptr<const HttpClient> HttpClient::create_default() {
  ensure_curl();
  return std::make_shared<const HttpClient>(HttpClientSettings{});
}

Expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  for (const auto& h : request.headers)
    if (has_control_character(h.name) || has_control_character(h.value) ||
        h.name.find(':') != std::string::npos)
      return Unexpected(HttpError{HttpErrorKind::other, "invalid header"});

  CURL* curl = curl_easy_init();
  if (!curl) return Unexpected(HttpError{HttpErrorKind::other, "curl_easy_init failed"});
  Transfer t{curl, &request, {}};
  curl_slist* headers = nullptr;
  for (const auto& h : request.headers)
    headers = curl_slist_append(headers, (h.name + ": " + h.value).c_str());
  // libcurl adds "Expect: 100-continue" to larger bodies; the service need not speak it.
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (request.body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!settings_.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, settings_.follow_redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count() * 1000));
  if (request.timeout.count() > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (!settings_.use_proxy) {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  }
  if (!settings_.extra_ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.extra_ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  if (request.on_progress || request.read_timeout) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  }

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  if (t.too_large) return Unexpected(HttpError{HttpErrorKind::too_large, "response body too large"});
  if (t.read_timed_out) return Unexpected(HttpError{HttpErrorKind::timeout, "no data within the read time-out"});
  if (t.cancelled) return Unexpected(HttpError{HttpErrorKind::cancelled, "cancelled"});
  if (rc != CURLE_OK) {
    HttpErrorKind kind = HttpErrorKind::other;
    if (rc == CURLE_OPERATION_TIMEDOUT) kind = HttpErrorKind::timeout;
    else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
             rc == CURLE_COULDNT_RESOLVE_PROXY)
      kind = HttpErrorKind::connect;
    return Unexpected(HttpError{kind, curl_easy_strerror(rc)});
  }
  t.response.status = status;
  return std::move(t.response);
}

}  // namespace vc

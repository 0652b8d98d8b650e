// An HTTPS/1.1 server on the IPv4 loopback address with a throw-away certificate
// authority made by the openssl tool, for the update feed and its archives. It can
// answer slowly, stall in the middle of a body, cut a body short or never answer.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_service.hpp"

namespace vc::test {

// A certificate authority and a certificate for 127.0.0.1 that it signed, as PEM files.
// Trusted by nobody but a client told to (VC_TEST_CA_BUNDLE, --cacert).
struct TestAuthority {
  std::filesystem::path ca_cert;
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};

// Made with the openssl tool in `dir`; aborts the test program when the tool fails.
TestAuthority make_test_authority(const std::filesystem::path& dir);

struct ServedResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  bool announce_length = true;                // Content-Length; false: the body ends with the connection
  std::chrono::milliseconds delay{0};         // before the status line
  std::size_t piece_bytes = 64 * 1024;        // the body is written in pieces of this size
  std::chrono::milliseconds piece_delay{0};   // after each piece
  std::optional<std::size_t> stall_after;     // body bytes sent before the stall
  std::chrono::milliseconds stall{0};         // how long it stalls (ends early when the client leaves)
  std::optional<std::size_t> close_after;     // body bytes sent before the connection closes
  bool hang = false;                          // never answer; ends when the client leaves or at stop()

  static ServedResponse bytes(std::string body, std::string content_type = "application/octet-stream");
  static ServedResponse shared(std::shared_ptr<const std::string> body);
};

class HttpsServer {
 public:
  using Handler = std::function<ServedResponse(const FakeRequest&)>;

  explicit HttpsServer(const TestAuthority& authority);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Route by method and path (query ignored); unrouted requests get 404.
  void route(const std::string& method, const std::string& path, Handler handler);

  int port() const { return port_; }
  std::string origin() const;  // "https://127.0.0.1:<port>"
  std::vector<FakeRequest> requests() const;
  std::size_t request_count(const std::string& path) const;
  void stop();

 private:
  void accept_loop();
  void serve(int fd);
  void send_response(void* ssl, int fd, const ServedResponse& response);
  bool wait_stopping(std::chrono::milliseconds how_long, int fd);

  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<FakeRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace vc::test

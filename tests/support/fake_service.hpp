// A small HTTP/1.1 server on the IPv4 loopback address, speaking real HTTP over real
// sockets, for tests that talk to "the service". Each connection carries one request.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vc::test {

struct FakeRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order
  std::string body;
  std::optional<std::string> header(const std::string& lower_name) const;
};

struct FakeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // wait before answering
  bool hang = false;                   // never answer; the connection stays open until stop()
  std::optional<std::string> raw;      // bytes sent as they are, instead of a built response

  static FakeResponse json(std::string body, int status = 200);
  static FakeResponse text(std::string body, int status = 200);
};

class FakeService {
 public:
  using Handler = std::function<FakeResponse(const FakeRequest&)>;

  explicit FakeService(Handler handler = nullptr);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  void set_handler(Handler handler);
  // Route by method and path (query ignored); unrouted requests get 404.
  void route(const std::string& method, const std::string& path, Handler handler);

  int port() const { return port_; }
  std::string origin() const;  // "http://127.0.0.1:<port>"

  std::vector<FakeRequest> requests() const;
  size_t request_count() const;
  // Waits until at least n requests have arrived; false on time-out.
  bool wait_for_requests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void stop();

 private:
  void accept_loop();
  void serve(int fd);
  FakeResponse answer(const FakeRequest& req);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  Handler handler_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<FakeRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace vc::test

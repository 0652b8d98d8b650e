#include "support/https_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "platform/base/ascii.hpp"
#include "support/run_tool.hpp"

namespace vc::test {
namespace {

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool write_all(SSL* ssl, const char* data, std::size_t n) {
  while (n > 0) {
    const int chunk = static_cast<int>(std::min<std::size_t>(n, 1 << 20));
    const int w = SSL_write(ssl, data, chunk);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

TestAuthority make_test_authority(const std::filesystem::path& dir) {
  TestAuthority a{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  const auto ca_key = dir / "ca.key", csr = dir / "server.csr", ext = dir / "server.ext";
  std::ofstream(ext) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                        "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
  must_run_tool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days",
                 "2", "-subj", "/CN=Vellumcrest test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign", "-keyout", ca_key, "-out", a.ca_cert});
  must_run_tool({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj",
                 "/CN=127.0.0.1", "-keyout", a.server_key, "-out", csr});
  must_run_tool({"openssl", "x509", "-req", "-days", "2", "-in", csr, "-CA", a.ca_cert, "-CAkey", ca_key,
                 "-CAcreateserial", "-extfile", ext, "-out", a.server_cert});
  return a;
}

ServedResponse ServedResponse::bytes(std::string body, std::string content_type) {
  ServedResponse r;
  r.headers.emplace_back("Content-Type", std::move(content_type));
  r.body = std::make_shared<const std::string>(std::move(body));
  return r;
}

ServedResponse ServedResponse::shared(std::shared_ptr<const std::string> body) {
  ServedResponse r;
  r.headers.emplace_back("Content-Type", "application/octet-stream");
  r.body = std::move(body);
  return r;
}

HttpsServer::HttpsServer(const TestAuthority& authority) {
  // A client that leaves mid-body must not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, authority.server_cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, authority.server_key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("TLS set-up failed");
  ctx_ = ctx;

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0)
    throw std::runtime_error("bind/listen");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpsServer::~HttpsServer() {
  stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void HttpsServer::stop() {
  if (stopping_.exchange(true)) return;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& w : workers_)
    if (w.joinable()) w.join();
}

void HttpsServer::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

std::string HttpsServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<FakeRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HttpsServer::request_count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(), [&](const FakeRequest& r) {
    return r.target.substr(0, r.target.find('?')) == path;
  }));
}

void HttpsServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// True when the server stops or the client leaves within the time.
bool HttpsServer::wait_stopping(std::chrono::milliseconds how_long, int fd) {
  const auto deadline = std::chrono::steady_clock::now() + how_long;
  while (std::chrono::steady_clock::now() < deadline) {
    if (stopping_) return true;
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, 50) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
  }
  return stopping_;
}

void HttpsServer::send_response(void* ssl_ptr, int fd, const ServedResponse& res) {
  SSL* ssl = static_cast<SSL*>(ssl_ptr);
  if (res.delay.count() > 0 && wait_stopping(res.delay, fd)) return;
  std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reason(res.status) + "\r\n";
  for (const auto& [k, v] : res.headers) head += k + ": " + v + "\r\n";
  if (res.announce_length) head += "Content-Length: " + std::to_string(res.body->size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!write_all(ssl, head.data(), head.size())) return;

  const std::string& body = *res.body;
  const std::size_t end = std::min(body.size(), res.close_after.value_or(body.size()));
  std::size_t sent = 0;
  bool stalled = false;
  while (sent < end) {
    std::size_t n = std::min(res.piece_bytes, end - sent);
    if (res.stall_after && !stalled) {
      if (sent == *res.stall_after) {
        stalled = true;
        if (wait_stopping(res.stall, fd)) return;
      } else if (sent < *res.stall_after) {
        n = std::min(n, *res.stall_after - sent);
      }
    }
    if (!write_all(ssl, body.data() + sent, n)) return;
    sent += n;
    if (res.piece_delay.count() > 0 && wait_stopping(res.piece_delay, fd)) return;
  }
  if (res.stall_after && !stalled && sent == *res.stall_after) wait_stopping(res.stall, fd);
}

void HttpsServer::serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    std::string data;
    char buf[16384];
    std::size_t header_end = std::string::npos;
    while (header_end == std::string::npos && data.size() < (1 << 20)) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<std::size_t>(n));
      header_end = data.find("\r\n\r\n");
    }
    if (header_end != std::string::npos) {
      FakeRequest req;
      const std::string head = data.substr(0, header_end);
      std::size_t line_end = head.find("\r\n");
      const std::string request_line = head.substr(0, line_end);
      const auto sp1 = request_line.find(' ');
      const auto sp2 = request_line.find(' ', sp1 + 1);
      req.method = request_line.substr(0, sp1);
      req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
      std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
      while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        const std::string line = head.substr(pos, e - pos);
        if (const auto colon = line.find(':'); colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(" \t"));
          req.headers.emplace_back(ascii_lower(line.substr(0, colon)), value);
        }
        pos = e + 2;
      }
      std::size_t content_length = 0;
      if (auto cl = req.header("content-length")) content_length = std::stoul(*cl);
      req.body = data.substr(header_end + 4);
      while (req.body.size() < content_length) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        req.body.append(buf, static_cast<std::size_t>(n));
      }
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        auto it = routes_.find({req.method, req.target.substr(0, req.target.find('?'))});
        if (it != routes_.end()) handler = it->second;
      }
      ServedResponse res = handler ? handler(req) : ServedResponse::bytes("not found", "text/plain");
      if (!handler) res.status = 404;
      if (res.hang) wait_stopping(std::chrono::hours(24), fd);
      else send_response(ssl, fd, res);
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  {
    std::lock_guard lock(mutex_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace vc::test

#include <gtest/gtest.h>

#include "platform/http/http_client.hpp"
#include "support/fake_service.hpp"

namespace vc {
namespace {

using test::FakeResponse;
using test::FakeService;

std::shared_ptr<const HttpClient> client() {
  return *HttpClient::create({.user_agent = "VellumcrestDesktop/1.1.0", .use_proxy = false});
}

TEST(HttpClient, SendsHeadersBodyAndUserAgent) {
  FakeService svc([](const test::FakeRequest&) { return FakeResponse::json(R"({"ok":true})"); });
  HttpRequest req{.method = "POST", .url = svc.origin() + "/api/x", .headers = {{"Content-Type", "application/json"}},
                  .body = std::string(R"({"a":1})"), .timeout = std::chrono::seconds(5)};
  auto res = client()->send(req);
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"ok":true})");
  auto got = svc.requests().at(0);
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/api/x");
  EXPECT_EQ(got.body, R"({"a":1})");
  EXPECT_EQ(got.header("user-agent"), "VellumcrestDesktop/1.1.0");
  EXPECT_EQ(got.header("content-type"), "application/json");
}

TEST(HttpClient, RedirectIsAnsweredNotFollowed) {
  FakeService svc([](const test::FakeRequest& r) {
    if (r.target == "/moved") {
      FakeResponse res = FakeResponse::text("", 302);
      res.headers.emplace_back("Location", "/elsewhere");
      return res;
    }
    return FakeResponse::text("followed");
  });
  auto res = client()->send({.url = svc.origin() + "/moved", .timeout = std::chrono::seconds(5)});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 302);
  EXPECT_EQ(svc.request_count(), 1u);
}

TEST(HttpClient, ServerThatNeverAnswersEndsAtTheTimeout) {
  FakeService svc([](const test::FakeRequest&) { FakeResponse r; r.hang = true; return r; });
  auto res = client()->send({.url = svc.origin() + "/", .timeout = std::chrono::milliseconds(300)});
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, HttpErrorKind::timeout);
}

TEST(HttpClient, BodyOverTheLimitFails) {
  FakeService svc([](const test::FakeRequest&) { return FakeResponse::text(std::string(100000, 'x')); });
  auto res = client()->send({.url = svc.origin() + "/", .timeout = std::chrono::seconds(5), .max_body_bytes = 1000});
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, HttpErrorKind::too_large);
}

TEST(HttpClient, UserAgentWithControlCharacterIsRefused) {
  EXPECT_FALSE(HttpClient::create({.user_agent = "bad\r\nX: y"}));
}

TEST(HttpClient, HeaderThatWouldAddAnotherIsRefusedUnsent) {
  // A key read from the keychain ends up in a header: a line break in it must not
  // become a header of its own.
  FakeService svc;
  const HttpHeader headers[] = {
      {"Authorization", "Bearer sk-abc\r\nX-Injected: 1"},
      {"Authorization", "Bearer sk-abc\nX-Injected: 1"},
      {"Authorization", std::string("Bearer sk-abc\0X", 15)},
      {"X-Bad\r\nX-Injected", "1"},
      {"X-Bad: X-Injected", "1"},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.name + "|" + h.value);
    auto res = client()->send({.url = svc.origin() + "/", .headers = {h}, .timeout = std::chrono::seconds(5)});
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().kind, HttpErrorKind::other);
  }
  EXPECT_EQ(svc.request_count(), 0u);
}

TEST(HttpClient, NothingListeningIsAConnectFailure) {
  int port;
  { FakeService svc; port = svc.port(); }
  auto res = client()->send({.url = "http://127.0.0.1:" + std::to_string(port) + "/", .timeout = std::chrono::seconds(5)});
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, HttpErrorKind::connect);
}

}  // namespace
}  // namespace vc

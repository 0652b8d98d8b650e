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

TEST(HttpClient, NothingListeningIsAConnectFailure) {
  int port;
  { FakeService svc; port = svc.port(); }
  auto res = client()->send({.url = "http://127.0.0.1:" + std::to_string(port) + "/", .timeout = std::chrono::seconds(5)});
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, HttpErrorKind::connect);
}

}  // namespace
}  // namespace vc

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

TEST(HttpClient, AReadTimeOutEndsAWaitForDataNotASlowTransfer) {
  FakeService silent([](const test::FakeRequest&) { FakeResponse r; r.hang = true; return r; });
  const auto start = std::chrono::steady_clock::now();
  auto res = client()->send({.url = silent.origin() + "/", .read_timeout = std::chrono::seconds(2)});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, HttpErrorKind::timeout);
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(4));

  // Each answer waits a second: three seconds in all, never two without data.
  FakeService slow([](const test::FakeRequest&) {
    FakeResponse r = FakeResponse::text("x");
    r.delay = std::chrono::milliseconds(1000);
    return r;
  });
  auto ok = client()->send({.url = slow.origin() + "/", .read_timeout = std::chrono::seconds(2)});
  ASSERT_TRUE(ok) << ok.error().message;
}

TEST(HttpClient, ChunksOfASuccessfulBodyGoToTheCallback) {
  FakeService svc([](const test::FakeRequest& r) {
    return r.target == "/missing" ? FakeResponse::text("no such file", 404) : FakeResponse::text(std::string(300000, 'z'));
  });
  std::string got;
  std::optional<std::uint64_t> total;
  HttpRequest req{.url = svc.origin() + "/file", .timeout = std::chrono::seconds(5), .max_body_bytes = 10};
  req.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t> t) {
    got.append(chunk);
    total = t;
    return true;
  };
  auto res = client()->send(req);
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(got, std::string(300000, 'z'));
  EXPECT_EQ(total, 300000u);
  EXPECT_TRUE(res->body.empty());

  // A failed answer's body stays in the response, within its limit.
  got.clear();
  req.url = svc.origin() + "/missing";
  req.max_body_bytes = 1000;
  res = client()->send(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, "no such file");
  EXPECT_TRUE(got.empty());

  // The callback can stop the transfer.
  req.url = svc.origin() + "/file";
  req.on_chunk = [](std::string_view, std::optional<std::uint64_t>) { return false; };
  res = client()->send(req);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, HttpErrorKind::cancelled);
}

}  // namespace
}  // namespace vc

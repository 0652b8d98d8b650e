#include <gtest/gtest.h>

#include "core/api/api_get.hpp"
#include "service_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeService;
using test::kTestKey;

constexpr std::chrono::milliseconds kShort{300};
// Long enough that a loaded machine under ThreadSanitizer never turns an answered
// request into a time-out (net) and hides how the answer was classified.
constexpr std::chrono::milliseconds kPatient{15000};

TEST(ApiGet, SendsOneAuthorisedGetToTheOriginAndPath) {
  FakeService svc([](const FakeRequest&) { return FakeResponse::json(R"({"data":[{"id":"m"}]})"); });
  auto reply = api_get(test::api_client_for(svc), "/v1/models?x=1", kTestKey);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["data"][0]["id"], "m");
  ASSERT_EQ(svc.request_count(), 1u);
  const auto req = svc.requests()[0];
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/models?x=1");
  EXPECT_EQ(req.header("authorization"), "Bearer " + kTestKey);
  EXPECT_EQ(req.header("user-agent"), "VellumcrestDesktop/1.1.0");
  EXPECT_FALSE(req.header("content-type"));
  EXPECT_TRUE(req.body.empty());
}

TEST(ApiGet, AnySuccessfulShapeIsReturned) {
  for (const char* body : {"[]", "null", "\"text\"", "42", " {\"a\":1} "}) {
    FakeService svc([&](const FakeRequest&) { return FakeResponse::json(body, 203); });
    auto reply = api_get(test::api_client_for(svc), "/p", kTestKey);
    ASSERT_TRUE(reply) << body;
    EXPECT_EQ(*reply, Json::parse(body));
  }
}

struct Failing {
  const char* name;
  std::function<FakeResponse()> reply;
  ApiFailure expected;
  std::chrono::milliseconds timeout = kPatient;
};

class ApiGetFails : public ::testing::TestWithParam<Failing> {};

TEST_P(ApiGetFails, WithATypedFailure) {
  const auto& c = GetParam();
  FakeService svc([&](const FakeRequest&) { return c.reply(); });
  auto reply = api_get(test::api_client_for(svc), "/v1/models", kTestKey, c.timeout);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), c.expected);
  EXPECT_EQ(svc.request_count(), 1u);  // never retried, never redirected
}

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Replies, ApiGetFails,
    ::testing::Values(
        Failing{"Unauthorised", [] { return FakeResponse::json(R"({"error":"invalid token"})", 401); }, ApiFailure::bad},
        Failing{"ExpiredKey", [] { return FakeResponse::json(R"({"message":"Key Has Expired"})", 401); },
                ApiFailure::expired},
        Failing{"NoBalance", [] { return FakeResponse::json(R"({"code":"insufficient_quota"})", 429); },
                ApiFailure::balance},
        Failing{"ServerError", [] { return FakeResponse::text("", 500); }, ApiFailure::busy},
        Failing{"RedirectIsNotFollowed", [] { return test::redirect("/v1/elsewhere"); }, ApiFailure::busy},
        Failing{"RedirectBodyIsClassified", [] { return test::redirect("/x", "model_not_found"); }, ApiFailure::model},
        Failing{"SuccessThatIsNotJson", [] { return FakeResponse::text("<html>ok</html>"); }, ApiFailure::net},
        Failing{"SuccessWithEmptyBody", [] { return FakeResponse::json(""); }, ApiFailure::net},
        Failing{"SuccessWithTwoValues", [] { return FakeResponse::json("{} {}"); }, ApiFailure::net},
        Failing{"SuccessNestedTooDeep", [] { return FakeResponse::json(nested(100000)); }, ApiFailure::net},
        Failing{"HugeReply",
                [] { return FakeResponse::json("[\"" + std::string(API_MAX_BODY_BYTES, 'x') + "\"]"); },
                ApiFailure::net},
        Failing{"HugeErrorReply", [] { return FakeResponse::text(std::string(API_MAX_BODY_BYTES + 1, 'x'), 500); },
                ApiFailure::net},
        Failing{"BodyCutShort",
                [] {
                  FakeResponse r = FakeResponse::json(R"({"data":[)");
                  r.headers.emplace_back("Content-Length", "1000");
                  return r;
                },
                ApiFailure::net, kShort},
        Failing{"GarbageInsteadOfHttp", [] {
                  FakeResponse r;
                  r.raw = std::string("\x16\x03\x01 not http at all\r\n\r\n");
                  return r;
                }, ApiFailure::net},
        Failing{"NeverAnswers", [] { return test::hang(); }, ApiFailure::net, kShort},
        Failing{"AnswersTooLate",
                [] {
                  FakeResponse r = FakeResponse::json("{}");
                  r.delay = std::chrono::seconds(1);
                  return r;
                },
                ApiFailure::net, kShort}),
    [](const auto& info) { return info.param.name; });

TEST(ApiGet, NothingListeningIsNet) {
  std::string origin;
  {
    FakeService svc;
    origin = svc.origin();
  }
  ApiClient api{origin, *HttpClient::create({.use_proxy = false})};
  auto reply = api_get(api, "/v1/models", kTestKey, kShort);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), ApiFailure::net);
}

TEST(ApiGet, AppendsThePathWithoutAddingASeparator) {
  FakeService svc([](const FakeRequest&) { return FakeResponse::json("{}"); });
  ApiClient api = test::api_client_for(svc);
  api.origin += "/base";
  ASSERT_TRUE(api_get(api, "/v1/models", kTestKey));
  EXPECT_EQ(svc.requests()[0].target, "/base/v1/models");
}

}  // namespace
}  // namespace vc

#include <gtest/gtest.h>

#include "core/api/balance.hpp"
#include "service_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeService;

struct BillingService {
  BillingService(FakeResponse subscription, FakeResponse usage) {
    svc.route("GET", "/v1/dashboard/billing/subscription", [subscription](const FakeRequest&) { return subscription; });
    svc.route("GET", "/v1/dashboard/billing/usage", [usage](const FakeRequest&) { return usage; });
  }
  Expected<AccountBalance, ApiFailure> fetch() {
    return fetch_balance(test::api_client_for(svc), test::kTestKey, std::chrono::milliseconds(500));
  }
  FakeService svc;
};

TEST(FetchBalance, LimitMinusUsageInHundredths) {
  struct Case {
    const char* subscription;
    const char* usage;
    double amount;
    const char* currency;
  };
  const Case cases[] = {
      {R"({"hard_limit_usd":10})", R"({"total_usage":250})", 7.5, ""},
      {R"({"hard_limit_usd":10.5,"currency":"USD"})", R"({"total_usage":0})", 10.5, "USD"},
      {R"({"hard_limit_usd":1,"currency":"CNY"})", R"({"total_usage":350.5})", -2.505, "CNY"},
      {R"({"hard_limit_usd":-3,"currency":7})", R"({"total_usage":-100})", -2, ""},
      {R"({"hard_limit_usd":18446744073709551615,"currency":null})", R"({"total_usage":0})", 18446744073709551615.0, ""},
      {R"({"hard_limit_usd":1e2,"currency":""})", R"({"total_usage":1E4})", 0, ""},
  };
  for (const auto& c : cases) {
    BillingService billing(FakeResponse::json(c.subscription), FakeResponse::json(c.usage));
    auto balance = billing.fetch();
    ASSERT_TRUE(balance) << c.subscription;
    EXPECT_DOUBLE_EQ(balance->amount, c.amount) << c.subscription;
    EXPECT_EQ(balance->currency, c.currency);
    const auto requests = billing.svc.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v1/dashboard/billing/subscription");
    EXPECT_EQ(requests[1].target, "/v1/dashboard/billing/usage");
    for (const auto& r : requests) EXPECT_EQ(r.header("authorization"), "Bearer " + test::kTestKey);
  }
}

TEST(FetchBalance, MissingOrNonNumericFiguresAreBusy) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"hard_limit_usd":"10"})", R"({"total_usage":250})"},
      {R"({})", R"({"total_usage":250})"},
      {R"({"hard_limit_usd":10})", R"({"total_usage":null})"},
      {R"({"hard_limit_usd":10})", R"({})"},
      {R"({"hard_limit_usd":true})", R"({"total_usage":1})"},
      {R"([10])", R"({"total_usage":1})"},
      {R"({"hard_limit_usd":10})", R"([250])"},
      // Each figure reads, but the amount overflows the double range.
      {R"({"hard_limit_usd":1.7976931348623157e308})", R"({"total_usage":-1e307})"},
      {R"({"hard_limit_usd":-1.7976931348623157e308})", R"({"total_usage":1e307})"},
  };
  for (const auto& [subscription, usage] : cases) {
    BillingService billing(FakeResponse::json(subscription), FakeResponse::json(usage));
    auto balance = billing.fetch();
    ASSERT_FALSE(balance) << subscription << " " << usage;
    EXPECT_EQ(balance.error(), ApiFailure::busy);
  }
}

TEST(FetchBalance, FailedSubscriptionStopsBeforeTheUsage) {
  BillingService billing(FakeResponse::json(R"({"message":"has expired"})", 401),
                         FakeResponse::json(R"({"total_usage":1})"));
  auto balance = billing.fetch();
  ASSERT_FALSE(balance);
  EXPECT_EQ(balance.error(), ApiFailure::expired);
  EXPECT_EQ(billing.svc.request_count(), 1u);
}

TEST(FetchBalance, FailedUsageIsItsCode) {
  BillingService billing(FakeResponse::json(R"({"hard_limit_usd":10})"), FakeResponse::text("nope", 403));
  auto balance = billing.fetch();
  ASSERT_FALSE(balance);
  EXPECT_EQ(balance.error(), ApiFailure::denied);
  BillingService slow(FakeResponse::json(R"({"hard_limit_usd":10})"), test::hang());
  auto hung = slow.fetch();
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error(), ApiFailure::net);
}

TEST(FetchBalance, RedirectIsAFailedRead) {
  BillingService billing(test::redirect("https://elsewhere.example/"), FakeResponse::json(R"({"total_usage":1})"));
  auto balance = billing.fetch();
  ASSERT_FALSE(balance);
  EXPECT_EQ(balance.error(), ApiFailure::busy);
  EXPECT_EQ(billing.svc.request_count(), 1u);
}

TEST(BalanceJson, AmountThenCurrency) {
  const Json j = balance_to_json({7.5, ""});
  EXPECT_EQ(j.dump(), R"({"amount":7.5,"currency":""})");
  EXPECT_TRUE(balance_to_json({10, "USD"})["amount"].is_number_float());
}

}  // namespace
}  // namespace vc

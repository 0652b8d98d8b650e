// Balance and models in the real window: the page calls them through the bridge, the
// back end reads the stored key from the keyring and asks the loopback service.
#include <gtest/gtest.h>

#include "core/keys/key_store.hpp"
#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2eAccountKey0123456789abcdefghijklmn";

TEST(AccountInTheWindow, BalanceAndModelsAgainstTheService) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  service.route("GET", "/v1/dashboard/billing/subscription",
                [](const FakeRequest&) { return FakeResponse::json(R"({"hard_limit_usd":12.5,"currency":"USD"})"); });
  service.route("GET", "/v1/dashboard/billing/usage",
                [](const FakeRequest&) { return FakeResponse::json(R"({"total_usage":250})"); });
  service.route("GET", "/v1/models", [](const FakeRequest&) {
    return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-6.1-sol"},{"id":"text-embedding-3"}]})");
  });

  test::TempDir home;
  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();

  CallResult balance = app.call("balance");
  ASSERT_TRUE(balance.ok) << balance.value.dump();
  EXPECT_EQ(balance.value, Json::parse(R"({"amount":10.0,"currency":"USD"})"));

  CallResult models = app.call("models");
  ASSERT_TRUE(models.ok) << models.value.dump();
  ASSERT_TRUE(models.value.is_object());
  for (const char* tool : {"cc", "cx", "oc", "cd", "km", "gm", "wb"}) {
    const Json& list = models.value[tool]["models"];
    ASSERT_TRUE(list.is_array()) << tool;
    // An embedding model is offered to no tool.
    for (const auto& id : list) EXPECT_NE(id, "text-embedding-3") << tool;
  }
  EXPECT_NE(models.value["cc"]["models"].dump().find("claude-sonnet-5-5"), std::string::npos);
  EXPECT_NE(models.value["cx"]["models"].dump().find("gpt-6.1-sol"), std::string::npos);

  for (const auto& r : service.requests()) {
    if (r.target.starts_with("/v1/")) {
      EXPECT_EQ(r.header("authorization"), "Bearer " + kKey) << r.target;
    }
  }
  // The key never reaches the log.
  const std::string log =
      test::read_file(home / "Library/Application Support/Vellumcrest Desktop/logs/desktop.log");
  EXPECT_EQ(log.find(kKey.substr(3)), std::string::npos);

  // A service that fails gives the page a typed problem.
  service.route("GET", "/v1/models", [](const FakeRequest&) { return FakeResponse::json(R"({"error":"x"})", 401); });
  CallResult refused = app.call("models");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value["type"], "api");
  (void)secret_delete(kTestKeyringItem);
}

}  // namespace
}  // namespace vc::e2e

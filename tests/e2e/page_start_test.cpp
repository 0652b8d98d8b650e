// The page's start in the real window, against the real back end and the loopback service:
// what it asks for with and without a stored key, the document's language, look and brand,
// and the window title that follows the brand the back end names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "e2e/x_windows.hpp"
#include "support/fake_service.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2ePageStartKey0123456789abcdefghijklm";

bool window_titled(pid_t pid, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    for (const auto& t : window_titles(pid))
      if (t == title) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool saw(const test::FakeService& service, const std::string& path) {
  for (const auto& r : service.requests())
    if (r.target.rfind(path, 0) == 0) return true;
  return false;
}

class PageStart : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)secret_delete(kTestKeyringItem);
    service_.route("GET", "/v1/models", [](const FakeRequest&) {
      return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-6.1-sol"}]})");
    });
    service_.route("GET", "/v1/dashboard/billing/subscription",
                   [](const FakeRequest&) { return FakeResponse::json(R"({"hard_limit_usd":20,"currency":"USD"})"); });
    service_.route("GET", "/v1/dashboard/billing/usage",
                   [](const FakeRequest&) { return FakeResponse::json(R"({"total_usage":500})"); });
  }
  void TearDown() override { (void)secret_delete(kTestKeyringItem); }

  std::map<std::string, std::string> env() {
    return app_environment(home_.path(), service_.origin(), instance_);
  }
  Json attr(AppUnderTest& app, const std::string& name) {
    return app.execute("return document.documentElement.getAttribute(arguments[0]);", Json::array({name}));
  }

  test::TempDir home_;
  test::FakeService service_;
  std::string instance_ = unique_instance_id();
};

TEST_F(PageStart, WithoutAStoredKeyShowsWelcomeAndAsksForNoAccount) {
  AppUnderTest app(env());
  app.wait_for_page();
  ASSERT_TRUE(app.wait_until("return document.querySelector('#root .welcome') !== null;"));
  EXPECT_EQ(attr(app, "data-brand"), "vellumcrest");
  EXPECT_EQ(app.execute("return document.title;"), "Vellumcrest");
  // A C locale names no language the page knows: English, kept for the next start.
  EXPECT_EQ(attr(app, "lang"), "en");
  EXPECT_EQ(app.execute("return localStorage.getItem('lang');"), "en");
  EXPECT_EQ(attr(app, "data-theme"), "light");
  EXPECT_EQ(app.execute("return document.querySelector('#root .topbar');"), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(saw(service_, "/v1/models"));
  EXPECT_FALSE(saw(service_, "/v1/dashboard/billing"));
}

TEST_F(PageStart, WithAStoredKeyGoesHomeAndLoadsModelsAndBalance) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  AppUnderTest app(env());
  app.wait_for_page();
  ASSERT_TRUE(app.wait_until("return document.querySelector('#root .topbar') !== null;"));
  EXPECT_EQ(app.execute("return document.querySelector('#root .welcome');"), nullptr);
  ASSERT_TRUE(service_.wait_for_requests(3));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(saw(service_, "/v1/models") && saw(service_, "/v1/dashboard/billing/usage")) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(saw(service_, "/v1/models"));
  EXPECT_TRUE(saw(service_, "/v1/dashboard/billing/subscription"));
  EXPECT_TRUE(saw(service_, "/v1/dashboard/billing/usage"));
  for (const auto& r : service_.requests()) {
    if (r.target.rfind("/v1/", 0) == 0) {
      EXPECT_EQ(r.header("authorization"), "Bearer " + kKey) << r.target;
    }
  }
}

TEST_F(PageStart, AStoredLanguageWinsOnTheNextStart) {
  // With a slow update feed the page shows its first screen anyway, in the language it
  // starts in.
  test::TempDir dir;
  const test::TestAuthority authority = test::make_test_authority(dir.path());
  test::HttpsServer feed(authority);
  feed.route("GET", "/latest.json", [](const FakeRequest&) {
    test::ServedResponse r = test::ServedResponse::bytes("{}", "application/json");
    r.status = 404;
    r.delay = std::chrono::seconds(3);
    return r;
  });
  auto e = env();
  e["VC_TEST_UPDATE_FEED"] = feed.origin() + "/latest.json";
  e["VC_TEST_CA_BUNDLE"] = authority.ca_cert.string();
  AppUnderTest app(e);
  app.wait_for_page();
  app.execute("localStorage.setItem('lang', 'zh-Hant-TW'); location.reload(); return null;");
  ASSERT_TRUE(app.wait_until("return document.documentElement.getAttribute('lang') === 'zh-HK';"));
  EXPECT_EQ(app.execute("return localStorage.getItem('lang');"), "zh-HK");
  // Its texts are a script of their own, which the window loads under its content policy.
  ASSERT_TRUE(app.wait_until("return !!document.querySelector('.welcome h1');"));
  EXPECT_EQ(app.execute("return document.querySelector('.welcome h1').textContent;"), "歡迎使用 Vellumcrest");
}

TEST_F(PageStart, TheSecondBrandStartsDarkAndNamesTheWindow) {
  auto e = env();
  e["VC_TEST_BRAND_KEY"] = "fennelgate";
  e["VC_TEST_BRAND_NAME"] = "Fennelgate";
  AppUnderTest app(e);
  app.wait_for_page();
  EXPECT_EQ(attr(app, "data-brand"), "fennelgate");
  EXPECT_EQ(attr(app, "data-theme"), "dark");
  EXPECT_EQ(app.execute("return document.title;"), "Fennelgate");
  const auto pid = bus_name_pid(instance_);
  ASSERT_TRUE(pid);
  EXPECT_TRUE(window_titled(*pid, "Fennelgate"));

  // The window title follows whatever the page names, and an appearance the user picked
  // wins over the brand's.
  app.execute("document.title = 'Fennelgate ✓'; return null;");
  EXPECT_TRUE(window_titled(*pid, "Fennelgate ✓"));
  app.execute("window.__before = 1; localStorage.setItem('theme', 'light'); location.reload(); return null;");
  ASSERT_TRUE(app.wait_until("return !window.__before && document.documentElement.hasAttribute('data-brand');"));
  EXPECT_EQ(attr(app, "data-theme"), "light");
}

}  // namespace
}  // namespace vc::e2e

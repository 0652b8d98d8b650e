// check_key in the real window against the loopback service and the throw-away keyring:
// it proves a pasted key and stores nothing; text that is no key never leaves the app.
#include <gtest/gtest.h>

#include "e2e/key_sweep.hpp"
#include "e2e/service_requests.hpp"
#include "e2e/test_keyring.hpp"

namespace vc::e2e {
namespace {

using test::FakeRequest;
using test::FakeResponse;

const std::string kGoodKey = "vc-e2eCheckGood0123456789abcdefXYZ";

class KeyCheck : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(secret_delete(kTestKeyringItem));
    service_.route("GET", "/v1/models", [](const FakeRequest& r) {
      if (r.header("authorization") == "Bearer " + kGoodKey)
        return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"}]})");
      return FakeResponse::json(R"({"error":{"message":"invalid token"}})", 401);
    });
    service_.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
  }
  void TearDown() override { (void)secret_delete(kTestKeyringItem); }

  std::size_t model_requests() const {
    std::size_t n = 0;
    for (const auto& r : service_.requests()) n += r.target == "/v1/models";
    return n;
  }

  test::TempDir home_;
  test::FakeService service_;
};

TEST_F(KeyCheck, AcceptedPasteRepliesNullAndStoresNothing) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  // As a rich-text editor hands it over: no-break spaces and typographic quotes.
  const std::string pasted = "\u00A0\u201C" + kGoodKey + "\u201D\u00A0\n";
  PageReply reply = page.call("check_key", {{"input", pasted}});
  EXPECT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, "null");
  EXPECT_EQ(model_requests(), 1u);

  // The keyring, read directly, holds nothing; neither does the application's cache.
  auto item = secret_read(kTestKeyringItem);
  ASSERT_TRUE(item);
  EXPECT_FALSE(*item);
  PageReply boot = page.call("boot");
  EXPECT_EQ(boot.value()["key"], nullptr);

  PageReply refused = page.call("check_key", {{"input", "vc-e2eCheckWrong0123456789abcdef"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, R"({"type":"api","fail":"bad"})");

  ASSERT_TRUE(wait_for_reports_of(service_, "key_check", 1));  // the report of the refused check
  std::size_t reports = 0;
  for (const auto& r : reports_of(service_, "key_check")) {
    ++reports;
    EXPECT_EQ(Json::parse(r.body)["code"], "bad");
    EXPECT_FALSE(r.header("authorization"));  // no stored key, and never the checked one
  }
  EXPECT_EQ(reports, 1u);

  const std::string log = test::read_file(data_dir_of(home_.path()) / "logs/desktop.log");
  EXPECT_NE(log.find(" INFO key_check result=ok\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" ERROR key_check result=bad\n"), std::string::npos) << log;
  expect_secrets_nowhere(home_.path(), service_, page.replies(),
                         {kGoodKey, pasted, "vc-e2eCheckWrong0123456789abcdef"},
                         {kGoodKey, "vc-e2eCheckWrong0123456789abcdef"});
}

// Texts the page may send that can never be a key: each is bad, nothing is sent to the
// model API, nothing is stored, and no trace of the text is left.
TEST_F(KeyCheck, TextThatIsNoKeyIsBadAndGoesNowhere) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  struct Case {
    const char* name;
    const char* script;  // the arguments, built in the page
  } cases[] = {
      {"one_mebibyte", "({ input: 'vc-' + 'HugePasteBody7'.repeat(75000) })"},
      {"white_space_only", "({ input: ' \\t\\r\\n\\u00a0\\u2003\\u3000\\ufeff\\u200b' })"},
      {"nul_bytes", "({ input: '\\u0000'.repeat(40) })"},
      {"lone_surrogate", "({ input: 'vc-SurrogatePaste' + String.fromCharCode(0xD800) + '0123456789' })"},
      {"lone_low_surrogate", "({ input: String.fromCharCode(0xDC00) + 'SurrogatePaste0123456789' })"},
  };
  for (const auto& c : cases) {
    PageReply reply = page.call_script("check_key", c.script);
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_EQ(reply.text, R"({"type":"api","fail":"bad"})") << c.name;
  }
  EXPECT_EQ(model_requests(), 0u);
  auto item = secret_read(kTestKeyringItem);
  ASSERT_TRUE(item);
  EXPECT_FALSE(*item);
  expect_secrets_nowhere(home_.path(), service_, page.replies(),
                         {"HugePasteBody7", "SurrogatePaste"}, {});
}

}  // namespace
}  // namespace vc::e2e

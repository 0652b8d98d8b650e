// check_key against the loopback service: what is sent, logged, reported and stored.
#include <gtest/gtest.h>

#include "lib/commands/check_key.hpp"
#include "support/temp_dir.hpp"
#include "unit/api/service_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::kTestKey;

constexpr std::chrono::milliseconds kShort{2000};
const std::string kCandidate = "vc-CandidateKey0123456789abcdef";

class CheckKey : public testing::Test {
 protected:
  CheckKey() : app(svc) {
    svc.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
    app.app.models.value = {"kept-model"};
  }

  void serve_models(std::string body, int status = 200) {
    svc.route("GET", "/v1/models", [body, status](const FakeRequest&) { return FakeResponse::json(body, status); });
  }

  std::vector<FakeRequest> requests_to(const std::string& path) {
    std::vector<FakeRequest> out;
    for (auto& r : svc.requests())
      if (r.target == path) out.push_back(r);
    return out;
  }

  std::string log() { return test::read_file(app.app.data_dir / "logs" / "desktop.log"); }

  test::FakeService svc;
  test::TestApp app;
};

TEST_F(CheckKey, AcceptedKeyRepliesNullAndStoresNothing) {
  serve_models(R"({"data":[{"id":"claude-sonnet-5-5"}]})");
  auto reply = run_check_key(app.app, " Bearer " + kCandidate + "\n", kShort);
  ASSERT_TRUE(reply) << reply.error().dump();
  EXPECT_EQ(*reply, Json(nullptr));

  auto asked = requests_to("/v1/models");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header("authorization"), "Bearer " + kCandidate);  // the cleaned key
  EXPECT_EQ(app.app.key_cache->key, kTestKey);                         // the stored key stays
  EXPECT_EQ(app.app.models.value, std::vector<std::string>{"kept-model"});
  EXPECT_NE(log().find(" INFO key_check result=ok\n"), std::string::npos) << log();
  svc.wait_for_requests(2, std::chrono::milliseconds(300));
  EXPECT_TRUE(requests_to("/api/desktop/report").empty());
}

TEST_F(CheckKey, RejectedKeyIsLoggedReportedWithTheStoredKeyAndRejected) {
  serve_models(R"({"error":{"message":"invalid token"}})", 401);
  auto reply = run_check_key(app.app, kCandidate, kShort);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().dump(), R"({"type":"api","fail":"bad"})");
  EXPECT_NE(log().find(" ERROR key_check result=bad\n"), std::string::npos) << log();

  ASSERT_TRUE(svc.wait_for_requests(2));
  auto reports = requests_to("/api/desktop/report");
  ASSERT_EQ(reports.size(), 1u);
  // Never authorised with the key being checked.
  EXPECT_EQ(reports[0].header("authorization"), "Bearer " + kTestKey);
  auto body = Json::parse(reports[0].body);
  EXPECT_EQ(body["event"], "error");
  EXPECT_EQ(body["kind"], "key_check");
  EXPECT_EQ(body["code"], "bad");
}

TEST_F(CheckKey, ServiceFailuresKeepTheirCode) {
  struct Case {
    int status;
    const char* body;
    const char* fail;
  } cases[] = {{401, R"({"message":"token has expired"})", "expired"},
               {402, "{}", "balance"},
               {403, "{}", "denied"},
               {500, "{}", "busy"},
               {200, R"({"object":"list"})", "busy"},
               {200, "not json", "net"}};
  for (const auto& c : cases) {
    serve_models(c.body, c.status);
    auto reply = run_check_key(app.app, kCandidate, kShort);
    ASSERT_FALSE(reply) << c.status;
    EXPECT_EQ(reply.error()["fail"], c.fail) << c.status << " " << c.body;
    EXPECT_NE(log().find(std::string(" ERROR key_check result=") + c.fail + "\n"), std::string::npos) << c.fail;
  }
}

// Texts that can never be a key: nothing is sent to the model API, nothing stored, and
// the log holds the outcome alone.
TEST_F(CheckKey, BadPastedTextNeverReachesTheNetwork) {
  std::string mebibyte = "vc-";
  while (mebibyte.size() < (1u << 20)) mebibyte += "PastedJunk7";
  const std::string cases[] = {
      "",
      " \t\r\n\u00A0\u3000",
      std::string(64, '\0'),
      std::string("\0\0bearer\0\0:\0", 12),
      "vc-\u00C9t\u00E9Key0123456789",
      "vc-" + std::string("Key0123456789") + "\xED\xA0\x80",
      "short",
      mebibyte,
  };
  serve_models(R"({"data":[]})");
  for (const auto& pasted : cases) {
    auto reply = run_check_key(app.app, pasted, kShort);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().dump(), R"({"type":"api","fail":"bad"})");
  }
  EXPECT_TRUE(requests_to("/v1/models").empty());
  EXPECT_EQ(app.app.key_cache->key, kTestKey);
  const std::string text = log();
  EXPECT_EQ(text.find("PastedJunk7"), std::string::npos);
  EXPECT_EQ(text.find("Key0123456789"), std::string::npos);
  EXPECT_EQ(text.find("short"), std::string::npos);
  // One line per attempt, holding the outcome and nothing else.
  std::size_t lines = 0;
  for (std::size_t at = text.find(" ERROR key_check result=bad\n"); at != std::string::npos;
       at = text.find(" ERROR key_check result=bad\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, std::size(cases));
}

TEST_F(CheckKey, AvailableBelowTheMinimumVersion) {
  app.set_min_version("99.0.0");
  serve_models(R"({"data":[]})");
  EXPECT_TRUE(run_check_key(app.app, kCandidate, kShort));
}

}  // namespace
}  // namespace vc

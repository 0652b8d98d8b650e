#include <gtest/gtest.h>

#include "core/api/usage_event.hpp"
#include "lib/commands/track.hpp"
#include "platform/crypto/crypto.hpp"
#include "service_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeService;
using namespace std::chrono;

TEST(UsageEvent, AcceptsOnlyTheFiveNames) {
  for (const char* name : {"desktop_app_opened", "desktop_key_checked", "desktop_tool_restored",
                           "desktop_tool_connected", "desktop_connection_tested"})
    EXPECT_TRUE(is_usage_event_name(name)) << name;
  for (const char* name : {"", "desktop_app", "desktop_app_opene", "Desktop_app_opened", "desktop_app_openeD",
                           "desktop_app_opened ", " desktop_app_opened", "desktop_app_opened\n", "desktop_app_opened2"})
    EXPECT_FALSE(is_usage_event_name(name)) << name;
}

TEST(UsageEvent, EventTextIsShortAndNarrow) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"", true},
      {"cc:ok", true},
      {"cc.ok", false},
      {"cc ok", false},
      {"6f1c2b9e-3d4a-4f5b-8c7d-9e0f1a2b3c4d", true},
      {std::string(40, 'a'), true},
      {std::string(41, 'a'), false},
      {"AZaz09-_:", true},
      {"caf\xC3\xA9", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
      {"a/b", false},
      {"a\"b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_event_token(c.text), c.ok) << c.text;
}

TEST(UsageEvent, TimeIsWholeSecondsUtc) {
  const std::pair<system_clock::time_point, const char*> cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{seconds(-86400 * 400)}, "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{milliseconds(-1)}, "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{milliseconds(1700000000999)}, "2023-11-14T22:13:20.000Z"},
      {system_clock::time_point{seconds(1709208000)}, "2024-02-29T12:00:00.000Z"},
      {system_clock::time_point{seconds(4102444799)}, "2099-12-31T23:59:59.000Z"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(usage_event_time(t), text);
}

TEST(UsageEvent, BodyKeysAndValues) {
  const Json body = usage_event_body({"id-1", "desktop_app_opened", "2024-01-02T03:04:05.000Z", "anon", "session", "cc:ok"});
  EXPECT_EQ(body.dump(),
            R"({"eventId":"id-1","eventName":"desktop_app_opened","eventType":"custom",)"
            R"("occurredAt":"2024-01-02T03:04:05.000Z","anonymousId":"anon","sessionId":"session",)"
            R"("page":{"path":"/desktop-app"},)"
            R"("properties":{"source":"desktop_app","detail":"cc:ok","app_version":"1.1.0","os":"macos","arch":"x86_64"}})");
}

class Track : public ::testing::Test {
 protected:
  Track() : svc([](const FakeRequest&) { return FakeResponse::json("{}", 202); }), app(svc) {}
  FakeService svc;
  test::TestApp app;
};

TEST_F(Track, SendsExactlyTheEventWithoutAuthorisation) {
  const auto now = system_clock::time_point{seconds(1700000000)};
  ASSERT_TRUE(send_usage_event(app.app.api, app.app.session_id, "desktop_tool_connected", "anon-1", "cc:ok", now));
  ASSERT_TRUE(send_usage_event(app.app.api, app.app.session_id, "desktop_tool_connected", "anon-1", "cc:ok", now));
  const auto requests = svc.requests();
  ASSERT_EQ(requests.size(), 2u);
  Json ids = Json::array();
  for (const auto& req : requests) {
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/api/analytics/events");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_FALSE(req.header("authorization"));
    EXPECT_EQ(req.header("user-agent"), "VellumcrestDesktop/1.1.0");
    const Json body = Json::parse(req.body);
    const std::string id = body["eventId"];
    auto parsed = parse_uuid(id);
    ASSERT_TRUE(parsed) << id;
    EXPECT_EQ(uuid_text(*parsed), id);  // hyphenated lower case
    EXPECT_EQ((*parsed)[6] >> 4, 4);    // version 4
    ids.push_back(id);
    // Everything but the id is fixed by the call.
    const UsageEvent expected{id, "desktop_tool_connected", "2023-11-14T22:13:20.000Z", "anon-1",
                              "6f1c2b9e-3d4a-4f5b-8c7d-9e0f1a2b3c4d", "cc:ok"};
    EXPECT_EQ(req.body, usage_event_body(expected).dump());
  }
  EXPECT_NE(ids[0], ids[1]);
}

TEST_F(Track, RefusedNamesAndTextsSendNothing) {
  struct Case {
    const char* name;
    std::string anonymous;
    std::string detail;
  };
  const Case cases[] = {
      {"desktop_app", "a", "d"},
      {"Desktop_app_opened", "a", "d"},
      {"desktop_app_opened", "a", std::string(41, 'd')},
      {"desktop_app_opened", "a", "cc.ok"},
      {"desktop_app_opened", "a", "cc ok"},
      {"desktop_app_opened", std::string(41, 'a'), "d"},
      {"desktop_app_opened", "vc-TESTKEY with space", "d"},
  };
  for (const auto& c : cases) {
    Json args = {{"name", c.name}, {"anonymous", c.anonymous}, {"detail", c.detail}};
    auto reply = app.call(cmd_track, args);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->is_null());
  }
  EXPECT_EQ(svc.request_count(), 0u);
}

TEST_F(Track, EmptyTextsAreSentAsEmptyStrings) {
  auto reply = app.call(cmd_track, Json{{"name", "desktop_app_opened"}, {"anonymous", ""}, {"detail", ""}});
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->is_null());
  ASSERT_EQ(svc.request_count(), 1u);
  const Json body = Json::parse(svc.requests()[0].body);
  EXPECT_EQ(body["anonymousId"], "");
  EXPECT_EQ(body["properties"]["detail"], "");
  EXPECT_EQ(body["sessionId"], app.app.session_id);
}

TEST_F(Track, ServiceFailuresAreIgnored) {
  svc.set_handler([](const FakeRequest&) { return FakeResponse::text("", 500); });
  EXPECT_TRUE(app.call(cmd_track, Json{{"name", "desktop_app_opened"}, {"anonymous", "a"}, {"detail", "d"}}));
  svc.set_handler([](const FakeRequest&) { return test::hang(); });
  EXPECT_TRUE(send_usage_event(app.app.api, "s", "desktop_app_opened", "a", "d", system_clock::now(), milliseconds(300)));
  EXPECT_EQ(svc.request_count(), 2u);
}

}  // namespace
}  // namespace vc

#include <thread>

#include "core/api/client_metadata.hpp"
#include "core/diag/outcome.hpp"
#include "unit/report/report_fixture.hpp"

namespace vc {
namespace {

using test::ReportFixture;

struct VocabularyCase {
  const char* name;
  std::string event, kind, code;
  bool allowed;
};

std::ostream& operator<<(std::ostream& os, const VocabularyCase& c) { return os << c.name; }

const VocabularyCase kVocabulary[] = {
    {"error_ui", "error", "ui", "render", true},
    {"activated_ui", "activated", "ui", "x", true},
    {"every_kind_test", "error", "test", "cc:busy", true},
    {"every_kind_crash", "error", "crash", "panic", true},
    {"every_kind_update", "error", "update", "signature", true},
    {"every_kind_connect", "error", "connect", "cc:no_key", true},
    {"every_kind_restore", "error", "restore", "cx:parse", true},
    {"every_kind_key_check", "activated", "key_check", "ok", true},
    {"code_all_allowed_characters", "error", "ui", "az09-.:_", true},
    {"code_40_bytes", "error", "ui", std::string(40, 'a'), true},
    {"code_41_bytes", "error", "ui", std::string(41, 'a'), false},
    {"code_empty", "error", "ui", "", false},
    {"code_upper_case", "error", "ui", "Render", false},
    {"code_space", "error", "ui", "a b", false},
    {"code_slash", "error", "ui", "a/b", false},
    {"code_non_ascii", "error", "ui", "caf\u00e9", false},
    {"kind_outside_list", "error", "usage", "x", false},
    {"kind_upper_case", "error", "UI", "x", false},
    {"event_crash", "crash", "crash", "panic", false},
    {"event_empty", "", "ui", "x", false},
};

class Vocabulary : public ReportFixture, public testing::WithParamInterface<VocabularyCase> {};

TEST_P(Vocabulary, AllowedOrDroppedAtOnce) {
  const auto& c = GetParam();
  EXPECT_EQ(report_allowed(c.event, c.kind, c.code), c.allowed);
  EXPECT_EQ(report(c.event, c.kind, c.code), c.allowed);
  EXPECT_EQ(service_.request_count(), c.allowed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Reports, Vocabulary, testing::ValuesIn(kVocabulary),
                         [](const testing::TestParamInfo<VocabularyCase>& info) { return std::string(info.param.name); });

using Reports = ReportFixture;

TEST_F(Reports, BodyIsTheClientDescriptionThenEventKindCode) {
  ASSERT_TRUE(report("error", "connect", "cc:no_key"));
  ASSERT_EQ(service_.request_count(), 1u);
  const auto request = service_.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/desktop/report");
  EXPECT_EQ(request.header("content-type"), "application/json");
  const auto json = body(0);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"installId", "appVersion", "os", "arch", "brand", "event", "kind", "code"}));
  EXPECT_EQ(json["installId"], test::read_file(data_dir() / "install-id"));
  EXPECT_EQ(json["appVersion"], "1.1.0");
  EXPECT_EQ(json["os"], "macos");
  EXPECT_EQ(json["arch"], "x86_64");
  EXPECT_EQ(json["brand"], "vellumcrest");
  EXPECT_EQ(json["event"], "error");
  EXPECT_EQ(json["kind"], "connect");
  EXPECT_EQ(json["code"], "cc:no_key");
}

TEST_F(Reports, ClientDescriptionKeysInOrder) {
  const Uuid id = {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x42, 0xd3, 0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};
  EXPECT_EQ(client_metadata_json(id).dump(),
            R"({"installId":"123e4567-e89b-42d3-a456-426614174000","appVersion":"1.1.0","os":"macos",)"
            R"("arch":"x86_64","brand":"vellumcrest"})");
}

TEST_F(Reports, AcceptedReportIsLoggedWithKindAndCodeOnly) {
  key_cache_->key = "vc-StoredKey0123456789";
  ASSERT_TRUE(report("error", "connect", "cc:no_key"));
  const std::string log = test::read_file(log_file());
  EXPECT_NE(log.find(" INFO report kind=connect code=cc:no_key\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("StoredKey"), std::string::npos);
}

TEST_F(Reports, StoredKeyAuthorises) {
  key_cache_->key = "vc-stored";
  ASSERT_TRUE(report("error", "ui", "x"));
  EXPECT_EQ(service_.requests().at(0).header("authorization"), "Bearer vc-stored");
}

TEST_F(Reports, GivenKeyAuthorisesWithoutReadingTheKeyCache) {
  key_cache_->key = "vc-stored";
  // Holding the cache's lock blocks any reader: the report must not need it.
  std::lock_guard hold(key_cache_->lock);
  ASSERT_TRUE(report("activated", "key_check", "ok", "vc-given"));
  EXPECT_EQ(service_.requests().at(0).header("authorization"), "Bearer vc-given");
}

TEST_F(Reports, KeychainFailureSendsWithoutAuthorisation) {
  ASSERT_TRUE(report("error", "ui", "x"));
  ASSERT_EQ(service_.request_count(), 1u);
  EXPECT_FALSE(service_.requests()[0].header("authorization").has_value());
}

TEST_F(Reports, ThirtyPerRunThenNothing) {
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(report("error", "ui", "code" + std::to_string(i)));
  EXPECT_EQ(service_.request_count(), 30u);
  EXPECT_TRUE(report("error", "update", "never-sent-before"));  // the task starts, then stops
  EXPECT_EQ(service_.request_count(), 30u);
  EXPECT_EQ(reporter_->state.count, 30u);
  EXPECT_EQ(log_lines_with(" INFO report "), 30u);
}

TEST_F(Reports, SamePairHeldBackFor600Seconds) {
  now_ = 1000;
  ASSERT_TRUE(report("error", "ui", "render"));
  now_ = 1599;
  ASSERT_TRUE(report("error", "ui", "render"));
  EXPECT_EQ(service_.request_count(), 1u);
  ASSERT_TRUE(report("error", "ui", "other"));  // another pair is not held back
  EXPECT_EQ(service_.request_count(), 2u);
  now_ = 1600;  // counted from the last accepted one, not from the dropped one
  ASSERT_TRUE(report("error", "ui", "render"));
  EXPECT_EQ(service_.request_count(), 3u);
  EXPECT_EQ(reporter_->state.count, 3u);
}

TEST_F(Reports, EventIsNotPartOfThePair) {
  ASSERT_TRUE(report("activated", "key_check", "ok", "vc-given"));
  now_ += 10;
  ASSERT_TRUE(report("error", "key_check", "ok"));
  EXPECT_EQ(service_.request_count(), 1u);
}

TEST_F(Reports, ClockBehindTheStoredTimeCountsAsZero) {
  now_ = 5000;
  ASSERT_TRUE(report("error", "ui", "x"));
  now_ = 4000;
  ASSERT_TRUE(report("error", "ui", "x"));
  EXPECT_EQ(service_.request_count(), 1u);
}

TEST_F(Reports, FailedRequestsStillCount) {
  service_.stop();  // nothing listens any more: every request fails
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(report("error", "ui", "net" + std::to_string(i)));
  EXPECT_EQ(reporter_->state.count, 30u);
  ASSERT_TRUE(report("error", "update", "fresh"));
  EXPECT_EQ(reporter_->state.count, 30u);
  EXPECT_EQ(log_lines_with(" INFO report "), 30u);
  EXPECT_EQ(log_lines_with("fresh"), 0u);
}

TEST_F(Reports, FailedRequestHoldsItsPairBack) {
  service_.stop();
  ASSERT_TRUE(report("error", "ui", "x"));
  now_ += 599;
  ASSERT_TRUE(report("error", "ui", "x"));
  EXPECT_EQ(reporter_->state.count, 1u);
}

TEST_F(Reports, TwoFirstReportsShareOneInstallId) {
  auto a = report_event(ctx_, "error", "ui", "a", std::nullopt);
  auto b = report_event(ctx_, "error", "test", "b", std::nullopt);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->wait_for(std::chrono::seconds(20)) && b->wait_for(std::chrono::seconds(20)));
  ASSERT_EQ(service_.request_count(), 2u);
  EXPECT_EQ(body(0)["installId"], body(1)["installId"]);
  EXPECT_EQ(body(0)["installId"], test::read_file(data_dir() / "install-id"));
}

TEST_F(Reports, UnreadableInstallIdBlocksOnlyThatAttempt) {
  std::filesystem::create_directories(data_dir() / "install-id");
  ASSERT_TRUE(report("error", "ui", "x"));
  EXPECT_EQ(service_.request_count(), 0u);
  EXPECT_EQ(reporter_->state.count, 0u);
  EXPECT_FALSE(std::filesystem::exists(log_file()));  // nothing logged either
  std::filesystem::remove(data_dir() / "install-id");
  ASSERT_TRUE(report("error", "ui", "x"));  // not held back: the first one never counted
  EXPECT_EQ(service_.request_count(), 1u);
}

TEST_F(Reports, ToolErrorsAreReportedForTheEightToolsOnly) {
  for (const char* tool : {"ag", "ds", "xx", "c", "ccc", "CC", ""})
    report_tool_error(ctx_, "connect", tool, "no_key");
  report_tool_error(ctx_, "connect", "ch", "no_key");
  report_tool_error(ctx_, "restore", "cx", "parse");
  ASSERT_TRUE(service_.wait_for_requests(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(service_.request_count(), 2u);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < 2; ++i) seen.insert(body(i)["kind"].get<std::string>() + "/" + body(i)["code"].get<std::string>());
  EXPECT_EQ(seen, (std::set<std::string>{"connect/ch:no_key", "restore/cx:parse"}));
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(body(i)["event"], "error");
}

}  // namespace
}  // namespace vc

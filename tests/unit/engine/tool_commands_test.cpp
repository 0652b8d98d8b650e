// The tool commands: the order of their checks, what they log and report, their replies.
#include <gtest/gtest.h>

#include "lib/commands/connect.hpp"
#include "lib/commands/restore.hpp"
#include "lib/commands/restore_all.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::key_reader;

// The codes of the error reports that reached the service, in arrival order.
std::vector<std::string> report_codes(const test::FakeService& service) {
  // Requests to other endpoints are skipped. Each report becomes "kind code", and a field the body
  // lacks leaves its half empty, so a malformed report shows up as a mismatch instead of
  // vanishing.
  std::vector<std::string> codes;
  for (const auto& r : service.requests())
    if (r.target == "/api/desktop/report") codes.push_back(Json::parse(r.body).value("kind", "") + " " + Json::parse(r.body).value("code", ""));
  return codes;
}

// A success prints the bare JSON, so a command with nothing to return gives "null"; the prefix
// keeps an error from matching a success with the same JSON.
std::string reply_text(const CommandOutcome& o) { return o ? o->dump() : "rejected " + o.error().dump(); }

TEST(ConnectCommand, ToolsWithoutFilesAreRefusedSilently) {
  // The last three show that the id must match exactly: no case folding, no trimming, no default
  // for empty. The key reader would deliver a key, so the refusal can't come from a missing one.
  for (const char* tool : {"ch", "ag", "ds", "CC", "", "cc "}) {
    SCOPED_TRACE(tool);
    EngineHome h;
    EXPECT_EQ(reply_text(run_connect(h.app, tool, "claude-sonnet-5-5", false, key_reader(test::kTestKey))),
              R"(rejected {"type":"refused"})");
    EXPECT_EQ(h.log(), "");
  }
}

// One run of connect for cc in a fresh home: arrange changes the home first, then model and key go
// to the command. An empty report marks the successful case.
struct ConnectCase {
  const char* name;
  std::function<void(EngineHome&)> arrange;
  std::string model;
  KeyReader key;
  std::string reply;
  std::string log_line;  // the outcome line, after the time stamp
  std::string report;
};

// The order shows because early cases would fail later checks too: the blocked version comes with
// an unknown model and a failing key reader, yet the reply is blocked; the unknown model also has
// a failing reader, yet the reply is refused. So version comes before model, and model before key.
TEST(ConnectCommand, ChecksInOrderEachLoggedAndReported) {
  const std::vector<ConnectCase> cases = {
      {"below the minimum version", [](EngineHome& h) { h.t.set_min_version("9.0.0"); }, "claude-sonnet-5-5",
       test::failing_key_reader(), R"(rejected {"type":"blocked"})", " ERROR connect tool=cc result=failed problem=blocked\n",
       "connect cc:blocked"},
      {"blocked for this version",
       [](EngineHome& h) {
         // The lock ends with this lambda, so it is no longer held when run_connect starts.
         std::lock_guard lock(h.app.rules.lock);
         h.app.rules.value.blocked["cc"] = {"1.1.0"};
       },
       "not-a-model", test::failing_key_reader(), R"(rejected {"type":"blocked"})",
       " ERROR connect tool=cc result=failed problem=blocked\n", "connect cc:blocked"},
      {"model not usable", [](EngineHome&) {}, "claude-unknown", test::failing_key_reader(), R"(rejected {"type":"refused"})",
       " ERROR connect tool=cc result=failed problem=refused\n", "connect cc:refused"},
      {"models never fetched", [](EngineHome& h) { clear_model_ids(h.app); }, "claude-sonnet-5-5",
       key_reader(test::kTestKey), R"(rejected {"type":"refused"})", " ERROR connect tool=cc result=failed problem=refused\n",
       "connect cc:refused"},
      {"keychain fails", [](EngineHome&) {}, "claude-sonnet-5-5", test::failing_key_reader(),
       R"(rejected {"type":"keychain"})", " ERROR connect tool=cc result=failed problem=keychain\n", "connect cc:keychain"},
      {"no key", [](EngineHome&) {}, "claude-sonnet-5-5", test::no_key_reader(), R"(rejected {"type":"noKey"})",
       " ERROR connect tool=cc result=failed problem=no_key\n", "connect cc:no_key"},
      {"connected", [](EngineHome&) {}, "claude-sonnet-5-5", key_reader(test::kTestKey), "null",
       " INFO connect tool=cc model=claude-sonnet-5-5 result=ok\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    c.arrange(h);
    EXPECT_EQ(reply_text(run_connect(h.app, "cc", c.model, false, c.key)), c.reply);
    // Searched for, not compared whole, since a time stamp precedes the line and other lines may
    // surround it.
    EXPECT_NE(h.log().find(c.log_line), std::string::npos) << h.log();
    if (c.report.empty()) continue;
    // The report can arrive after the command has returned, so wait before reading the requests.
    ASSERT_TRUE(h.service.wait_for_requests(1));
    EXPECT_EQ(report_codes(h.service), std::vector<std::string>{c.report});
  }
}

TEST(ConnectCommand, UpdateModelLogsItsOwnNameButReportsAsConnect) {
  EngineHome h;
  // Model and key are fine here; the command fails only on reaching the unparsable settings file,
  // late enough to have logged the config_file line.
  test::write_file(h.settings(), "{ broken");
  auto o = run_connect(h.app, "cc", "claude-sonnet-5-5", true, key_reader(test::kTestKey));
  EXPECT_FALSE(o);
  const std::string log = h.log();
  EXPECT_NE(log.find(" INFO config_file operation=update_models tool=cc"), std::string::npos) << log;
  EXPECT_NE(log.find(" ERROR update_models tool=cc model=claude-sonnet-5-5 result=failed problem=parse"), std::string::npos)
      << log;
  ASSERT_TRUE(h.service.wait_for_requests(1));
  EXPECT_EQ(report_codes(h.service), std::vector<std::string>{"connect cc:parse"});
}

TEST(ConnectCommand, ArgumentUpdateModelMissingOrNullCountsAsFalse) {
  EngineHome h;
  for (const Json& args : {Json::parse(R"({"tool":"cc","model":"claude-sonnet-5-5"})"),
                           Json::parse(R"({"tool":"cc","model":"claude-sonnet-5-5","updateModel":null})")}) {
    // The command gets only JSON arguments and no key reader, so the key is put in the cache
    // before each call.
    h.t.app.key_cache->key = test::kTestKey;
    EXPECT_EQ(reply_text(h.t.call(cmd_connect, args)), "null");
  }
  EXPECT_EQ(h.log().find("update_models"), std::string::npos);
}

TEST(RestoreCommand, RepliesKeptTextsInDisplayForm) {
  EngineHome h;
  EXPECT_EQ(reply_text(run_restore(h.app, "ch")), R"(rejected {"type":"refused"})");
  EXPECT_EQ(h.log(), "");
  EXPECT_EQ(reply_text(run_restore(h.app, "cc")), "[]");

  ASSERT_TRUE(run_connect(h.app, "cc", "claude-sonnet-5-5", false, key_reader(test::kTestKey)));
  Json j = Json::parse(test::read_file(h.settings()));
  // Changed after connecting, the address is no longer the value we wrote, so restore leaves it
  // and names it, with the home folder shortened to ~.
  j["env"]["ANTHROPIC_BASE_URL"] = "https://mine.example";
  test::write_file(h.settings(), j.dump());
  EXPECT_EQ(reply_text(run_restore(h.app, "cc")), "[\"~/.claude/settings.json \u2192 env.ANTHROPIC_BASE_URL\"]");
}

TEST(RestoreCommand, FailureIsTheFileProblemReportedAsRestore) {
  EngineHome h;
  // Cut-off JSON in our own record, not in the tool's file, which is why the problem's file is
  // empty.
  test::write_file(record_path(h.app.data_dir, "km"), "{");
  EXPECT_EQ(reply_text(run_restore(h.app, "km")), R"(rejected {"type":"file","error":{"kind":"record"},"file":""})");
  EXPECT_NE(h.log().find(" ERROR restore tool=km result=failed problem=record\n"), std::string::npos) << h.log();
  ASSERT_TRUE(h.service.wait_for_requests(1));
  EXPECT_EQ(report_codes(h.service), std::vector<std::string>{"restore km:record"});
}

TEST(RestoreAllCommand, AlwaysTheSummary) {
  EngineHome h;
  EXPECT_EQ(reply_text(run_restore_all(h.app)), R"({"kept":[],"failed":[]})");
  // Valid JSON but not a record: the tool lands in failed, while the command itself still
  // succeeds.
  test::write_file(record_path(h.app.data_dir, "oc"), "[]");
  EXPECT_EQ(reply_text(run_restore_all(h.app)),
            R"({"kept":[],"failed":[{"tool":"oc","problem":{"type":"file","error":{"kind":"record"},"file":""}}]})");
}

}  // namespace
}  // namespace vc

// The key commands where no keyring is reachable (this program's session bus leads
// nowhere): what each answers, logs and leaves untouched when the store fails.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "core/engine/change_record.hpp"
#include "core/engine/fingerprint.hpp"
#include "lib/commands/check_key.hpp"
#include "lib/commands/remove_key.hpp"
#include "lib/commands/retry_key.hpp"
#include "lib/commands/save_key.hpp"
#include "lib/model_cache.hpp"
#include "support/temp_dir.hpp"
#include "unit/api/service_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::kTestKey;

class KeyCommandsWithoutKeyring : public testing::Test {
 protected:
  KeyCommandsWithoutKeyring() : app(svc) {
    svc.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
    app.app.home = app.dir.path() / "home";
    app.app.models.value = {"claude-sonnet-5-5"};
  }

  std::string log() { return test::read_file(app.app.data_dir / "logs" / "desktop.log"); }

  test::FakeService svc;
  test::TestApp app;
};

TEST_F(KeyCommandsWithoutKeyring, RemovalThatCannotDeleteIsKeychainAndKeepsTheCache) {
  auto reply = run_remove_key(app.app);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().dump(), R"({"type":"keychain"})");
  const std::string text = log();
  EXPECT_NE(text.find(" INFO restore_all result=ok\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ERROR key_remove result=failed problem=keychain\n"), std::string::npos) << text;
  EXPECT_EQ(app.app.key_cache->key, kTestKey);
  EXPECT_EQ(cached_model_ids(app.app), std::vector<std::string>{"claude-sonnet-5-5"});
}

TEST_F(KeyCommandsWithoutKeyring, RemovalStopsBeforeTheKeyWhenAToolFailsToRestore) {
  // A change record that is no record: Claude Code cannot be restored.
  test::write_file(record_path(app.app.data_dir, "cc"), "{ not a record");
  auto reply = run_remove_key(app.app);
  ASSERT_TRUE(reply) << reply.error().dump();
  EXPECT_EQ(reply->dump(), R"({"kept":[],"failed":[{"tool":"cc","problem":{"type":"file","error":{"kind":"record"},"file":""}}]})");
  const std::string text = log();
  EXPECT_NE(text.find(" ERROR key_remove result=restore_failed\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("key_remove result=failed"), std::string::npos) << text;  // the keyring was not asked
  EXPECT_EQ(app.app.key_cache->key, kTestKey);
  EXPECT_EQ(cached_model_ids(app.app), std::vector<std::string>{"claude-sonnet-5-5"});
}

TEST_F(KeyCommandsWithoutKeyring, SaveFailuresAreLoggedAndNeverReported) {
  struct Case {
    const char* name;
    std::string pasted;
    bool below_minimum;
    const char* problem;
    const char* log_name;
  } cases[] = {
      // The version gate comes first, even before the paste is looked at.
      {"blocked", "not a key at all", true, R"({"type":"blocked"})", "blocked"},
      {"bad", "Bearer::", false, R"({"type":"api","fail":"bad"})", "bad"},
      {"keychain", "vc-AValidKey0123456789", false, R"({"type":"keychain"})", "keychain"},
  };
  for (const auto& c : cases) {
    app.set_min_version(c.below_minimum ? "99.0.0" : "0.0.0");
    auto reply = run_save_key(app.app, c.pasted);
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error().dump(), c.problem) << c.name;
    EXPECT_NE(log().find(std::string(" ERROR key_save result=failed problem=") + c.log_name + "\n"),
              std::string::npos)
        << c.name << "\n" << log();
    EXPECT_EQ(app.app.key_cache->key, kTestKey) << c.name;  // the cache keeps the stored key
  }
  EXPECT_EQ(log().find("AValidKey"), std::string::npos);
  EXPECT_FALSE(svc.wait_for_requests(1, std::chrono::milliseconds(300)));
}

TEST_F(KeyCommandsWithoutKeyring, RetryRejectsWithoutALineOfItsOwn) {
  struct Case {
    const char* name;
    KeyReader reader;
    bool below_minimum;
    const char* problem;
  } cases[] = {
      {"blocked", test::key_reader(kTestKey), true, R"({"type":"blocked"})"},
      {"no_key", test::no_key_reader(), false, R"({"type":"noKey"})"},
      {"keychain", test::failing_key_reader(), false, R"({"type":"keychain"})"},
  };
  for (const auto& c : cases) {
    app.set_min_version(c.below_minimum ? "99.0.0" : "0.0.0");
    auto reply = run_retry_key(app.app, c.reader);
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error().dump(), c.problem) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(app.app.data_dir / "logs" / "desktop.log"));
  EXPECT_FALSE(svc.wait_for_requests(1, std::chrono::milliseconds(300)));
}

TEST_F(KeyCommandsWithoutKeyring, RetryAnswersEveryToolThatDidNotTakeTheKey) {
  auto none = run_retry_key(app.app, test::key_reader(kTestKey));
  ASSERT_TRUE(none) << none.error().dump();
  EXPECT_EQ(none->dump(), "[]");  // nothing connected, nothing to do

  test::write_file(record_path(app.app.data_dir, "cx"), "[]");
  // Claude Code's user pointed our base URL at their own proxy since: the tool is
  // skipped, and answered, as it still holds the old key.
  const auto settings = app.app.home / ".claude" / "settings.json";
  const std::string users = R"({"env": {"ANTHROPIC_BASE_URL": "https://proxy.mine.example"}})";
  test::write_file(settings, users);
  const Field base_url{key_path({"env", "ANTHROPIC_BASE_URL"}), Json(nullptr), fingerprint(Json("https://api.vellumcrest.ai")), {}};
  ASSERT_TRUE(write_change_record(app.app.data_dir,
                                  Record{"cc", "claude-sonnet-5-5", {FileRecord{settings, ConfigFormat::json, true, std::nullopt, "", {base_url}}}}));
  auto failed = run_retry_key(app.app, test::key_reader(kTestKey));
  ASSERT_TRUE(failed) << failed.error().dump();
  EXPECT_EQ(failed->dump(), R"([{"tool":"cc","problem":{"type":"file","error":{"kind":"race","file":")" + settings.string() +
                                R"("},"file":"~/.claude/settings.json"}},)"
                                R"({"tool":"cx","problem":{"type":"file","error":{"kind":"record"},"file":""}}])");
  EXPECT_EQ(test::read_file(settings), users);
}

// The three commands run under the engine lock from their first step: while a connect or
// restore holds it, each waits, whatever its outcome would be; check_key never waits.
TEST_F(KeyCommandsWithoutKeyring, EachCommandWaitsForTheEngineLock) {
  const std::pair<const char*, std::function<CommandOutcome()>> commands[] = {
      {"save_key", [&] { return run_save_key(app.app, "Bearer::"); }},
      {"retry_key", [&] { return run_retry_key(app.app, test::key_reader(kTestKey)); }},
      {"remove_key", [&] { return run_remove_key(app.app); }},
  };
  for (const auto& [name, run] : commands) {
    std::unique_lock engine(app.app.engine_lock);
    auto done = std::async(std::launch::async, run);
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << name;
    engine.unlock();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    (void)done.get();
  }
  // check_key takes no lock: it answers while the engine is busy.
  std::unique_lock engine(app.app.engine_lock);
  auto checked = std::async(std::launch::async, [&] { return run_check_key(app.app, "Bearer::"); });
  EXPECT_EQ(checked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  engine.unlock();
  const auto outcome = checked.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().dump(), R"({"type":"api","fail":"bad"})");
}

}  // namespace
}  // namespace vc

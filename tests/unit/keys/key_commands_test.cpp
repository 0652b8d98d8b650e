// The key commands where no keyring is reachable (this program's session bus leads
// nowhere): what each answers, logs and leaves untouched when the store fails.
#include <gtest/gtest.h>

#include "core/engine/change_record.hpp"
#include "lib/commands/remove_key.hpp"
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

}  // namespace
}  // namespace vc

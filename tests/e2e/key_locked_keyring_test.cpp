// The key commands when the keyring is locked: every one answers keychain and nothing
// changes. These cases lock the session's keyring, so they run in a session of their own.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <future>

#include "core/keys/key_store.hpp"
#include "e2e/key_sweep.hpp"
#include "e2e/test_keyring.hpp"

namespace vc::e2e {
namespace {

void lock_all_collections() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  GList* collections = secret_service_get_collections(service);
  GList* locked = nullptr;
  // Already locked collections count as none locked now: check the state afterwards.
  (void)secret_service_lock_sync(service, collections, nullptr, &locked, nullptr);
  g_list_free_full(locked, g_object_unref);
  ASSERT_NE(collections, nullptr);
  for (GList* l = collections; l; l = l->next) EXPECT_TRUE(secret_collection_get_locked(SECRET_COLLECTION(l->data)));
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
}

// One test: a locked keyring cannot be unlocked again without a prompt.
TEST(LockedKeyringKeys, EveryKeyCommandAnswersKeychainAndNothingChanges) {
  const std::string key = "vc-lockedWindowKey0123456789abc";
  ASSERT_TRUE(secret_write(kTestKeyringItem, key));
  lock_all_collections();

  // The store and the delete fail at once; neither waits for an unlock prompt.
  KeyCache cache;
  auto stored = std::async(std::launch::async, [&] { return store_key(cache, "vc-lockedKeyNew0123456789"); });
  ASSERT_EQ(stored.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the store waits for a prompt";
  EXPECT_FALSE(stored.get());
  EXPECT_FALSE(cache.key);
  auto deleted = std::async(std::launch::async, [&] { return delete_stored_key(); });
  ASSERT_EQ(deleted.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the delete waits for a prompt";
  EXPECT_FALSE(deleted.get());

  test::TempDir home;
  test::FakeService service;
  service.route("POST", "/api/desktop/report", [](const test::FakeRequest&) { return test::FakeResponse::json("{}"); });
  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  EXPECT_EQ(page.call("boot").value()["keychainError"], true);
  EXPECT_EQ(page.call("save_key", {{"input", "vc-lockedWindowNew0123456789"}}).text, R"({"type":"keychain"})");
  EXPECT_EQ(page.call("retry_key").text, R"({"type":"keychain"})");
  EXPECT_EQ(page.call("remove_key").text, R"({"type":"keychain"})");
  EXPECT_EQ(page.call("import_tool", {{"tool", "ch"}}).text, R"({"type":"keychain"})");

  const std::string log = test::read_file(data_dir_of(home.path()) / "logs/desktop.log");
  EXPECT_NE(log.find(" ERROR key_save result=failed problem=keychain\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" INFO restore_all result=ok\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" ERROR key_remove result=failed problem=keychain\n"), std::string::npos) << log;
  expect_secrets_nowhere(home.path(), service, page.replies(), {key, "vc-lockedWindowNew0123456789"}, {});
}

}  // namespace
}  // namespace vc::e2e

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
  ASSERT_GE(secret_service_lock_sync(service, collections, nullptr, &locked, nullptr), 1);
  g_list_free_full(locked, g_object_unref);
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
}

TEST(LockedKeyringKeys, StoreAndDeleteFailWithoutWaitingForAPrompt) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, "vc-lockedKeyOld0123456789"));
  lock_all_collections();
  KeyCache cache;
  auto stored = std::async(std::launch::async, [&] { return store_key(cache, "vc-lockedKeyNew0123456789"); });
  ASSERT_EQ(stored.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the store waits for a prompt";
  EXPECT_FALSE(stored.get());
  EXPECT_FALSE(cache.key);
  auto deleted = std::async(std::launch::async, [&] { return secret_delete(kTestKeyringItem); });
  ASSERT_EQ(deleted.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the delete waits for a prompt";
  EXPECT_FALSE(deleted.get());
}

}  // namespace
}  // namespace vc::e2e

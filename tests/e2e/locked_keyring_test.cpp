// A locked keyring is a failure, never "no key". These cases lock the session's keyring,
// so they run in a session of their own.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "core/keys/key_store.hpp"
#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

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

TEST(LockedKeyring, ReadIsAFailureEveryTimeAndBootSaysSo) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, "vc-locked-away-44444444444"));
  lock_all_collections();

  KeyCache cache;
  for (int i = 0; i < 2; ++i) {
    auto read = cached_api_key(cache);
    EXPECT_FALSE(read) << "attempt " << i;
    EXPECT_FALSE(cache.key);
  }

  test::TempDir home;
  test::FakeService service;
  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  CallResult boot = app.call("boot");
  ASSERT_TRUE(boot.ok);
  EXPECT_EQ(boot.value["key"], nullptr);
  EXPECT_EQ(boot.value["keychainError"], true);
}

}  // namespace
}  // namespace vc::e2e

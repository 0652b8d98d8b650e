// The key store against a real gnome-keyring: what the cache remembers and what it asks
// the keyring again.
#include <gtest/gtest.h>

#include "core/brand/brand.hpp"
#include "core/keys/key_store.hpp"
#include "e2e/test_keyring.hpp"

namespace vc {
namespace {

class KeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(secret_delete(e2e::kTestKeyringItem)); }
  void TearDown() override { (void)secret_delete(e2e::kTestKeyringItem); }
};

TEST_F(KeyStoreTest, MissingItemIsNoneAndNotRemembered) {
  KeyCache cache;
  auto first = cached_api_key(cache);
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  EXPECT_FALSE(cache.key);
  // Added behind the cache's back: the next read asks the keyring again and finds it.
  ASSERT_TRUE(secret_write(e2e::kTestKeyringItem, "vc-added-later-0000000000"));
  auto second = cached_api_key(cache);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, "vc-added-later-0000000000");
}

TEST_F(KeyStoreTest, StoredKeyIsServedWithoutAskingTheKeyringAgain) {
  KeyCache cache;
  ASSERT_TRUE(store_key(cache, "vc-stored-1111111111111111"));
  // The item is gone from the keyring; the cache still serves the saved key.
  ASSERT_TRUE(secret_delete(e2e::kTestKeyringItem));
  auto read = cached_api_key(cache);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "vc-stored-1111111111111111");
}

TEST_F(KeyStoreTest, WritingReplacesTheOneItem) {
  KeyCache cache;
  ASSERT_TRUE(store_key(cache, "vc-first-22222222222222"));
  ASSERT_TRUE(store_key(cache, "vc-second-3333333333333"));
  KeyCache fresh;
  auto read = cached_api_key(fresh);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "vc-second-3333333333333");
  auto removed = secret_delete(e2e::kTestKeyringItem);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  auto again = secret_delete(e2e::kTestKeyringItem);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);  // there was only one
}

// The test executable keeps its key apart from the release executable's item, so these
// tests can delete and store freely.
TEST_F(KeyStoreTest, TheTestExecutableUsesItsOwnItem) {
  EXPECT_EQ(keychain_entry().service, "ai.vellumcrest.desktop.test");
  EXPECT_EQ(keychain_entry().account, "api-key");
  EXPECT_NE(keychain_entry().service, brand().app_identifier);
}

}  // namespace
}  // namespace vc

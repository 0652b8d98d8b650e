// The stored API key: one item in the system's secret store, read through a cache.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/base/expected.hpp"
#include "platform/secret/secret_store.hpp"

namespace vc {

// Empty means "not read yet": a missing item and a failure are never remembered.
struct KeyCache {
  std::mutex lock;
  std::optional<std::string> key;
};

struct KeychainFailure {
  std::string message;
};

// A fresh handle on the item: service = keyring_service() (the application identifier
// in the release executable), account "api-key".
SecretEntry keychain_entry();

// The key, none when no item is stored, or a failure of the store.
Expected<std::optional<std::string>, KeychainFailure> cached_api_key(KeyCache& cache);

// Writes the item (added or replaced), then the cache. On failure the cache is untouched.
Expected<void, KeychainFailure> store_key(KeyCache& cache, const std::string& key);

// Deletes the item; a missing item counts as deleted. The cache is not touched: the
// caller empties it once the item is gone.
Expected<void, KeychainFailure> delete_stored_key();

// Back to "not read yet".
void forget_cached_key(KeyCache& cache);

// Readies the keychain's connection for the first read without reading anything; a
// blocking call, for a task of its own at start.
void connect_key_store();

}  // namespace vc

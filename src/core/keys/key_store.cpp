#include "core/keys/key_store.hpp"

#include "core/brand/brand.hpp"

namespace vc {

SecretEntry keychain_entry() { return SecretEntry{keyring_service(), "api-key"}; }

Expected<std::optional<std::string>, KeychainFailure> cached_api_key(KeyCache& cache) {
  // The read happens under the lock so concurrent readers wait for one read.
  std::lock_guard lock(cache.lock);
  if (cache.key) return cache.key;
  auto read = secret_read(keychain_entry());
  if (!read) return Unexpected(KeychainFailure{read.error().message});
  if (!*read) return std::optional<std::string>();
  cache.key = **read;
  return cache.key;
}

Expected<void, KeychainFailure> store_key(KeyCache& cache, const std::string& key) {
  auto written = secret_write(keychain_entry(), key);
  if (!written) return Unexpected(KeychainFailure{written.error().message});
  std::lock_guard lock(cache.lock);
  cache.key = key;
  return {};
}

Expected<void, KeychainFailure> delete_stored_key() {
  auto deleted = secret_delete(keychain_entry());
  if (!deleted) return Unexpected(KeychainFailure{deleted.error().message});
  return {};
}

void connect_key_store() { secret_store_connect(); }

void forget_cached_key(KeyCache& cache) {
  std::lock_guard lock(cache.lock);
  cache.key.reset();
}

}  // namespace vc

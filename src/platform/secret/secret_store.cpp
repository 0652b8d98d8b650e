#include "platform/secret/secret_store.hpp"

#include <libsecret/secret.h>

namespace vc {
namespace {

const SecretSchema* schema() {
  // The generic schema that other keyring clients use too; the name is not matched,
  // so an item is found by its two attributes alone.
  static const SecretSchema s = {
      "org.freedesktop.Secret.Generic",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

SecretError take_error(GError* error, const char* fallback) {
  SecretError e{error && error->message ? error->message : fallback};
  if (error) g_error_free(error);
  return e;
}

// A lookup in a locked collection answers "nothing" exactly like a missing item, so
// a locked collection that might hold the item turns "nothing" into a failure.
Expected<bool, SecretError> any_collection_locked() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  if (!service) return Unexpected(take_error(error, "secret service unavailable"));
  bool locked = false;
  GList* collections = secret_service_get_collections(service);
  for (GList* l = collections; l; l = l->next)
    if (secret_collection_get_locked(SECRET_COLLECTION(l->data))) locked = true;
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
  return locked;
}

}  // namespace

Expected<std::optional<std::string>, SecretError> secret_read(const SecretEntry& entry) {
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service",
                                             entry.service.c_str(), "account",
                                             entry.account.c_str(), nullptr);
  if (error) return Unexpected(take_error(error, "secret lookup failed"));
  if (value) {
    std::string out(value);
    secret_password_free(value);
    return std::optional<std::string>(std::move(out));
  }
  auto locked = any_collection_locked();
  if (!locked) return Unexpected(locked.error());
  if (*locked) return Unexpected(SecretError{"the keyring is locked"});
  return std::optional<std::string>();
}

void secret_store_connect() {
  GError* error = nullptr;
  const auto flags = static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS);
  // libsecret keeps the one service object of the process; the reads find it ready.
  if (SecretService* service = secret_service_get_sync(flags, nullptr, &error)) g_object_unref(service);
  g_clear_error(&error);
}

Expected<void, SecretError> secret_write(const SecretEntry& entry, const std::string& value) {
  GError* error = nullptr;
  const std::string label = entry.service + " " + entry.account;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           value.c_str(), nullptr, &error, "service",
                                           entry.service.c_str(), "account",
                                           entry.account.c_str(), nullptr);
  if (!ok || error) return Unexpected(take_error(error, "secret store failed"));
  return {};
}

Expected<bool, SecretError> secret_delete(const SecretEntry& entry) {
  GError* error = nullptr;
  gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                entry.service.c_str(), "account",
                                                entry.account.c_str(), nullptr);
  if (error) return Unexpected(take_error(error, "secret delete failed"));
  if (!removed) {
    auto locked = any_collection_locked();
    if (!locked) return Unexpected(locked.error());
    if (*locked) return Unexpected(SecretError{"the keyring is locked"});
  }
  return static_cast<bool>(removed);
}

}  // namespace vc

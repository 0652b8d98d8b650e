// One generic password in the system's secret store (Secret Service over D-Bus),
// found by the attributes service and account. A missing item is told apart from a
// failure; a locked collection is a failure, never "missing".
#pragma once

#include <optional>
#include <string>

#include "platform/base/expected.hpp"

namespace vc {

struct SecretError {
  std::string message;
};

struct SecretEntry {
  std::string service;
  std::string account;
};

// The stored text, none when no item exists, or a failure.
Expected<std::optional<std::string>, SecretError> secret_read(const SecretEntry& entry);
// Adds the item or replaces its value.
Expected<void, SecretError> secret_write(const SecretEntry& entry, const std::string& value);
// True when an item was deleted, false when there was none.
Expected<bool, SecretError> secret_delete(const SecretEntry& entry);

// Connects to the secret service ahead of the first read: the connection, its session
// and the collections' state are made once per process, by whoever comes first, and
// take tens of milliseconds on a busy small machine. Nothing is read, nothing can ask
// the user anything, and a failure is left for the next read to meet and report.
void secret_store_connect();

}  // namespace vc

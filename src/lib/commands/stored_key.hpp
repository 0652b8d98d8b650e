// How command bodies obtain the stored key, and what a missing or unreadable key means.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/diag/problem.hpp"
#include "core/keys/key_store.hpp"
#include "lib/app.hpp"
#include "platform/base/expected.hpp"

namespace vc {

using KeyRead = Expected<std::optional<std::string>, KeychainFailure>;
using KeyReader = std::function<KeyRead()>;

// Reads through App's key cache.
KeyReader stored_key_reader(App& app);

// The key, or the problem keychain (the store failed) or noKey (nothing stored).
Expected<std::string, Problem> require_key(const KeyRead& read);

}  // namespace vc

// The keyring item of the test executable, named literally: tests read and write the
// item where the application really keeps it, and never the release executable's item
// (service "ai.vellumcrest.desktop"), which may hold a developer's real key.
#pragma once

#include "platform/secret/secret_store.hpp"

namespace vc::e2e {

inline const SecretEntry kTestKeyringItem{"ai.vellumcrest.desktop.test", "api-key"};
inline const SecretEntry kReleaseKeyringItem{"ai.vellumcrest.desktop", "api-key"};

}  // namespace vc::e2e

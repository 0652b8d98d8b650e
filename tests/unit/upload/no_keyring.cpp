// These tests never reach a real keyring: with a session bus that cannot be reached,
// every read of the secret store fails, which a report treats as "no stored key".
// Stored keys come from a pre-filled key cache instead.
#include <cstdlib>

namespace {

const bool kNoKeyring = [] {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vc-unit-test-bus", 1);
  return true;
}();

}  // namespace

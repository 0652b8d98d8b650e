// The brand of the test executable: the same constants, except that the brand's key and
// name, the service's origins, domain, update feed and key, the running version and
// extra trusted roots come from the environment, so tests can point the application at a
// loopback fake service, ship it as a release of its own and show the second brand's
// look. WebDriver automation is allowed.
#include <cstdlib>

#include "core/brand/brand.hpp"

namespace vc {
namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}

}  // namespace

const Brand& brand() {
  static const Brand b{
      env_or("VC_TEST_BRAND_KEY", "vellumcrest"),
      env_or("VC_TEST_BRAND_NAME", "Vellumcrest"),
      env_or("VC_TEST_REQUEST_ORIGIN", "http://127.0.0.1:9"),
      env_or("VC_TEST_BARE_ORIGIN", "http://127.0.0.1:9"),
      env_or("VC_TEST_DOMAIN", "127.0.0.1"),
      "b3691134-cde5-4cb1-9a63-94fe7eae68f4",
      "ai.vellumcrest.desktop",
      "Vellumcrest Desktop",
      env_or("VC_TEST_DOCS_ORIGIN", "https://docs.vellumcrest.ai"),
  };
  return b;
}

const std::string& key_prefix() {
  static const std::string p = "vc-";
  return p;
}

const std::string& update_feed_url() {
  static const std::string u = env_or("VC_TEST_UPDATE_FEED", "http://127.0.0.1:9/desktop/download/latest.json");
  return u;
}

const std::string& update_public_key() {
  static const std::string k = env_or("VC_TEST_UPDATE_PUBKEY", "");
  return k;
}

const std::filesystem::path& system_root() {
  static const std::filesystem::path r = env_or("VC_TEST_SYSTEM_ROOT", "/");
  return r;
}

const std::string& test_ca_bundle() {
  static const std::string f = env_or("VC_TEST_CA_BUNDLE", "");
  return f;
}

bool automation_allowed() {
  // A restart drops WEBKIT_INSPECTOR_SERVER, so the new image starts plainly. A test that
  // drives the new image too names an address here, where it then waits for a driver
  // as the first image did.
  static const bool allowed = [] {
    const char* again = std::getenv("VC_TEST_REATTACH_INSPECTOR");
    if (again && *again && !std::getenv("WEBKIT_INSPECTOR_SERVER")) ::setenv("WEBKIT_INSPECTOR_SERVER", again, 1);
    return true;
  }();
  return allowed;
}

const std::string& instance_id() {
  static const std::string id = env_or("VC_TEST_INSTANCE_ID", "ai.vellumcrest.desktop.test");
  return id;
}

// Never the application identifier: tests delete and store this item freely.
const std::string& keyring_service() {
  static const std::string s = "ai.vellumcrest.desktop.test";
  return s;
}

bool is_test_executable() { return true; }

const std::string& app_version() {
  static const std::string v = env_or("VC_TEST_APP_VERSION", kAppVersion);
  return v;
}

}  // namespace vc

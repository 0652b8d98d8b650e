// The brand constants of the release executable. Nothing here is read from the
// environment.
#include "core/brand/brand.hpp"

namespace vc {

const Brand& brand() {
  static const Brand b{
      "vellumcrest",
      "Vellumcrest",
      "https://api.vellumcrest.ai",
      "https://vellumcrest.ai",
      "vellumcrest.ai",
      "b3691134-cde5-4cb1-9a63-94fe7eae68f4",
      "ai.vellumcrest.desktop",
      "Vellumcrest Desktop",
      "https://docs.vellumcrest.ai",
  };
  return b;
}

const std::string& key_prefix() {
  static const std::string p = "vc-";
  return p;
}

const std::string& update_feed_url() {
  static const std::string u = "https://vellumcrest.ai/desktop/download/latest.json";
  return u;
}

// Public half of the release signing key (minisign, key id 0F648C5B4CDCE63B). The
// secret half never enters this repository.
const std::string& update_public_key() {
  static const std::string k =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDBGNjQ4QzVCNENEQ0U2M0IKUldRNzV0eE1XNHhr"
      "RDQzZjdZa1J0YlhCOXZyTm5qWjBTcWwxcEFpRkJ2OG9JU2R2MUwxM1JuVHcK";
  return k;
}

const std::filesystem::path& system_root() {
  static const std::filesystem::path r = "/";
  return r;
}

const std::string& test_ca_bundle() {
  static const std::string none;
  return none;
}

bool automation_allowed() { return false; }

const std::string& instance_id() { return brand().app_identifier; }

const std::string& keyring_service() { return brand().app_identifier; }

bool is_test_executable() { return false; }

const std::string& app_version() {
  static const std::string v = kAppVersion;
  return v;
}

}  // namespace vc

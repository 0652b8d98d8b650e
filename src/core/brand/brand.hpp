// The product's constant identity. The values live in exactly one translation unit per
// executable: the release unit compiles them in; the test unit reads them from the
// environment so tests can point the application at a loopback service.
#pragma once

#include <filesystem>
#include <string>

namespace vc {

struct Brand {
  std::string key;                     // "vellumcrest"
  std::string name;                    // "Vellumcrest"
  std::string request_origin;          // API, telemetry and rules requests
  std::string bare_origin;             // page links, download page, update feed
  std::string domain;                  // URL trust check of the rules and the feed
  std::string claude_desktop_entry_id; // 36-character UUID text
  std::string app_identifier;          // 22 characters, reverse domain
  std::string display_name;            // "Vellumcrest Desktop": the data folder's name
  std::string docs_origin;             // documentation links
};

const Brand& brand();

// The service's key prefix: two lower-case letters and a hyphen.
const std::string& key_prefix();

// Update feed and its minisign public key (152 characters of Base64).
const std::string& update_feed_url();
const std::string& update_public_key();

// The folder under which fixed system-wide paths are looked up: "/" in the release
// executable; the test executable may place them under a folder of the test's own.
const std::filesystem::path& system_root();

// A PEM file of extra trusted roots for every HTTPS client, so tests can use a throw-away
// certificate authority. Always empty in the release executable.
const std::string& test_ca_bundle();

// True only in the test executable: WebDriver may drive the window.
bool automation_allowed();

// The application id under which single-instance activation runs. The test executable
// uses its own, so it never hands over to an installed copy.
const std::string& instance_id();

// The keyring service name of the stored key: the application identifier. The test
// executable uses its own, so no test can ever touch a real stored key.
const std::string& keyring_service();

// True only in the test executable.
bool is_test_executable();

inline constexpr const char* kAppVersion = "1.1.0";

// The running version: kAppVersion. The test executable takes VC_TEST_APP_VERSION when it
// is set, so a test can ship it as a newer release of itself.
const std::string& app_version();

}  // namespace vc

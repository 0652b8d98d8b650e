// For the key flows in the window: calls that keep the JSON text the page received, and
// the sweep that looks for a key everywhere it must never be.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/driver.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {

// A reply or rejection as the page holds it, written by JSON.stringify in the page.
struct PageReply {
  bool ok = false;
  std::string text;
  Json value() const { return Json::parse(text); }
};

// Every reply the page received in one test, for the sweep.
class PageCalls {
 public:
  explicit PageCalls(AppUnderTest& app) : app_(app) {}
  // Calls a command from the page; `args_script` is a JavaScript expression evaluated in
  // the page, so a test can pass texts that JSON cannot carry (lone surrogates).
  PageReply call_script(const std::string& command, const std::string& args_script);
  PageReply call(const std::string& command, const Json& args = Json::object());
  const std::vector<std::string>& replies() const { return replies_; }

 private:
  AppUnderTest& app_;
  std::vector<std::string> replies_;
};

// The data folder of the application under a test home.
std::filesystem::path data_dir_of(const std::filesystem::path& home);

// Fails the test when any of the secrets (or, for a key, its body after the prefix)
// appears in the log folder, the crash marker, any request the service received (path,
// query, body, every header but Authorization) or any reply the page received. An
// Authorization header may only carry "Bearer " and one of `bearers`.
void expect_secrets_nowhere(const std::filesystem::path& home, const test::FakeService& service,
                            const std::vector<std::string>& replies, const std::vector<std::string>& secrets,
                            const std::vector<std::string>& bearers);

}  // namespace vc::e2e

// A loopback service and an App pointed at it, with the key already in the cache.
#pragma once

#include <memory>
#include <string>

#include "core/api/api_client.hpp"
#include "core/rules/rules.hpp"
#include "lib/app.hpp"
#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"
#include "support/awaited_reporters.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"

namespace vc::test {

inline const std::string kTestKey = "vc-TESTKEY0123456789abcdefghijklmnopqrstuvwxyz";

// The shared client as start-up builds it: the brand's User-Agent, no redirects,
// a 15-second connect time-out, no proxy for a loopback origin.
inline ApiClient api_client_for(const FakeService& service) {
  auto client = HttpClient::create({.user_agent = "VellumcrestDesktop/1.1.0",
                                    .follow_redirects = false,
                                    .connect_timeout = std::chrono::seconds(15),
                                    .use_proxy = false});
  return ApiClient{service.origin(), *client};
}

class NullShell : public ShellAccess {
 public:
  void restart() override {}
  void emit(const std::string&, const Json&) override {}
};

struct TestApp {
  explicit TestApp(const FakeService& service) {
    app.api = api_client_for(service);
    app.brand = &brand();
    app.session_id = "6f1c2b9e-3d4a-4f5b-8c7d-9e0f1a2b3c4d";
    app.data_dir = dir.path() / "data";
    app.key_cache = std::make_shared<KeyCache>();
    app.key_cache->key = kTestKey;
    app.logger = std::make_shared<Logger>();
    app.logger->log_dir = app.data_dir / "logs";
    app.reporter = reporters.make(app.data_dir, app.logger);
    app.rules.value = default_rules();
  }

  // Error reports and usage events run in the background; none may outlive the folder
  // and service they were started against.
  ~TestApp() {
    app.reporter.reset();
    EXPECT_TRUE(reporters.wait_all_gone()) << "a report still runs as the test ends";
  }

  void set_min_version(std::string v) {
    std::lock_guard lock(app.rules.lock);
    app.rules.value.minVersion = std::move(v);
  }

  CommandOutcome call(CommandOutcome (*body)(CommandContext&), Json args = Json::object()) {
    CommandContext ctx{app, args, shell};
    return body(ctx);
  }

  TempDir dir;
  AwaitedReporters reporters;
  App app;
  NullShell shell;
};

inline KeyReader key_reader(std::string key) {
  return [key] { return KeyRead(std::optional<std::string>(key)); };
}
inline KeyReader no_key_reader() {
  return [] { return KeyRead(std::optional<std::string>()); };
}
inline KeyReader failing_key_reader() {
  return [] { return KeyRead(Unexpected(KeychainFailure{"locked"})); };
}

// Requests to the model and billing API, leaving out error reports and usage events,
// which run in the background and may arrive at any time.
inline size_t api_request_count(const FakeService& service) {
  size_t n = 0;
  for (const auto& r : service.requests())
    if (!r.target.starts_with("/api/")) ++n;
  return n;
}

inline FakeResponse hang() {
  FakeResponse r;
  r.hang = true;
  return r;
}

inline FakeResponse redirect(const std::string& to, std::string body = "") {
  FakeResponse r = FakeResponse::text(std::move(body), 302);
  r.headers.emplace_back("Location", to);
  return r;
}

}  // namespace vc::test

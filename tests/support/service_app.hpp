// A shared App pointed at a loopback service, with a key already in the cache, for
// tests and benchmarks that run commands through the dispatcher.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/rules/rules.hpp"
#include "lib/app.hpp"
#include "support/fake_service.hpp"

namespace vc::test {

inline const std::string kServiceAppKey = "vc-TESTKEY0123456789abcdefghijklmnopqrstuvwxyz";

inline std::shared_ptr<App> service_app(ApiClient api, const std::filesystem::path& data_dir,
                                        std::string key = kServiceAppKey) {
  auto app = std::make_shared<App>();
  app->api = std::move(api);
  app->brand = &brand();
  app->session_id = "6f1c2b9e-3d4a-4f5b-8c7d-9e0f1a2b3c4d";
  app->data_dir = data_dir;
  app->key_cache = std::make_shared<KeyCache>();
  app->key_cache->key = std::move(key);
  app->logger = std::make_shared<Logger>();
  app->logger->log_dir = data_dir / "logs";
  app->reporter = std::make_shared<Reporter>();
  app->reporter->data_dir = data_dir;
  app->reporter->logger = app->logger;
  app->rules.value = default_rules();
  return app;
}

// The shared client as start-up builds it, pointed at the loopback service.
inline std::shared_ptr<App> service_app(const FakeService& service, const std::filesystem::path& data_dir,
                                        std::string key = kServiceAppKey) {
  auto client = HttpClient::create({.user_agent = "VellumcrestDesktop/1.1.0",
                                    .follow_redirects = false,
                                    .connect_timeout = std::chrono::seconds(15),
                                    .use_proxy = false});
  return service_app(ApiClient{service.origin(), *client}, data_dir, std::move(key));
}

}  // namespace vc::test

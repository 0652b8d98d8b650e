// The fake service's requests to one path, and its error reports of one kind. Every page
// start sends requests of its own (usage events, the update check's rules and feed, and
// the report when that check fails), so tests that look for one kind of request count
// that kind only.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_service.hpp"

namespace vc::e2e {

inline std::vector<test::FakeRequest> requests_to(const test::FakeService& service, const std::string& target) {
  std::vector<test::FakeRequest> out;
  for (auto& r : service.requests())
    if (r.target == target) out.push_back(std::move(r));
  return out;
}

// Waits until at least n requests to the path have arrived; false on time-out.
inline bool wait_for_requests_to(const test::FakeService& service, const std::string& target, size_t n,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (requests_to(service, target).size() < n) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

inline std::vector<test::FakeRequest> reports_of(const test::FakeService& service, const std::string& kind) {
  std::vector<test::FakeRequest> out;
  for (auto& r : requests_to(service, "/api/desktop/report")) {
    const auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (body.is_object() && body.value("kind", "") == kind) out.push_back(std::move(r));
  }
  return out;
}

// Waits until at least n error reports of the kind have arrived; false on time-out.
inline bool wait_for_reports_of(const test::FakeService& service, const std::string& kind, size_t n,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (reports_of(service, kind).size() < n) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace vc::e2e

// An App against the loopback service, with a clock the test moves, for upload_logs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "core/api/log_tail.hpp"
#include "lib/commands/upload_logs.hpp"
#include "support/temp_dir.hpp"
#include "unit/api/service_fixture.hpp"

namespace vc::test {

inline const std::string kInstallId = "3d0f1b2a-9c8e-4f7d-a6b5-c4d3e2f1a0b9";

class UploadFixture : public testing::Test {
 protected:
  UploadFixture() : app(service) {
    answer_with_code("SUPPORT-42");
    write_file(app.app.data_dir / "install-id", kInstallId);
  }

  void answer_with_code(const std::string& code) {
    service.route("POST", "/api/desktop/logs", [code](const FakeRequest&) {
      return FakeResponse::json(R"({"success":true,"data":{"code":")" + code + R"("}})");
    });
  }
  void answer(FakeResponse response) {
    service.route("POST", "/api/desktop/logs", [response](const FakeRequest&) { return response; });
  }

  UploadSettings settings() {
    UploadSettings s;
    s.clock = [this] { return MonotonicTime(std::chrono::seconds(now.load())); };
    s.timeout = std::chrono::seconds(5);
    s.tool_state = [](std::string_view tool) { return tool == "cc" ? std::string("connected") : "missing"; };
    return s;
  }

  CommandOutcome upload() { return run_upload_logs(app.app, settings()); }

  std::filesystem::path log_dir() const { return app.app.data_dir / "logs"; }
  std::string log() const { return read_file(log_dir() / "desktop.log"); }

  // The `log` member of the n-th upload the service received.
  std::string sent_log(std::size_t n = 0) const {
    std::size_t seen = 0;
    for (const auto& r : service.requests())
      if (r.target == "/api/desktop/logs" && seen++ == n) return Json::parse(r.body)["log"].get<std::string>();
    ADD_FAILURE() << "no upload " << n;
    return {};
  }
  std::size_t uploads() const {
    std::size_t n = 0;
    for (const auto& r : service.requests()) n += r.target == "/api/desktop/logs";
    return n;
  }

  FakeService service;
  TestApp app;
  std::atomic<long> now{50000};
};

// The environment line as this fixture's tool states make it, without its time stamp.
inline const std::string kEnvironmentFields =
    " INFO upload_environment version=1.1.0 cc=connected cx=missing oc=missing cd=missing km=missing gm=missing "
    "wb=missing ch=missing ag=missing ds=missing\n";

}  // namespace vc::test

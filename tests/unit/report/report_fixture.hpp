// A report context against the loopback fake service, with a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "core/api/report.hpp"
#include "support/awaited_reporters.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"

namespace vc::test {

inline std::shared_ptr<const HttpClient> loopback_client() {
  HttpClientSettings s;
  s.user_agent = "VellumcrestDesktop/1.1.0";
  s.use_proxy = false;
  return *HttpClient::create(s);
}

class ReportFixture : public testing::Test {
 protected:
  ReportFixture() {
    service_.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
    logger_->log_dir = data_dir() / "logs";
    reporter_ = reporters_.make(data_dir(), logger_);
    reporter_->clock = [this] { return MonotonicTime(std::chrono::seconds(now_.load())); };
    ctx_.reporter = reporter_;
    ctx_.api = ApiClient{service_.origin(), loopback_client()};
    ctx_.key_cache = key_cache_;
  }

  // A report the command started in the background reads this fixture's clock.
  ~ReportFixture() override {
    ctx_.reporter.reset();
    reporter_.reset();
    EXPECT_TRUE(reporters_.wait_all_gone()) << "a report still runs as the test ends";
  }

  std::filesystem::path data_dir() const { return dir_.path() / "Vellumcrest Desktop"; }
  std::filesystem::path log_file() const { return data_dir() / "logs" / "desktop.log"; }

  // Starts a report and waits for its task to end; false when it was dropped at once.
  bool report(const std::string& event, const std::string& kind, const std::string& code,
              std::optional<std::string> key = std::nullopt) {
    auto task = report_event(ctx_, event, kind, code, std::move(key));
    if (!task) return false;
    EXPECT_TRUE(task->wait_for(std::chrono::seconds(20)));
    return true;
  }

  nlohmann::ordered_json body(std::size_t i) const {
    return nlohmann::ordered_json::parse(service_.requests().at(i).body);
  }

  std::size_t log_lines_with(const std::string& text) const {
    const std::string all = read_file(log_file());
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

  TempDir dir_;
  FakeService service_;
  std::shared_ptr<Logger> logger_ = std::make_shared<Logger>();
  AwaitedReporters reporters_;
  std::shared_ptr<Reporter> reporter_;
  std::shared_ptr<KeyCache> key_cache_ = std::make_shared<KeyCache>();
  std::atomic<long> now_{100000};
  ReportContext ctx_;
};

}  // namespace vc::test

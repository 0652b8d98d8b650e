// A crash leaves its log line and marker; the next start reports it once and deletes the
// marker when that report has ended, also when the service cannot be reached.
#include <gtest/gtest.h>

#include <thread>

#include "core/keys/key_store.hpp"
#include "e2e/driver.hpp"
#include "e2e/service_requests.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeService;

bool wait_for(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(secret_delete(kTestKeyringItem)); }

  fs::path data_dir() const { return home_ / "Library/Application Support/Vellumcrest Desktop"; }
  fs::path marker() const { return data_dir() / "panic-marker"; }
  std::string log() const { return test::read_file(data_dir() / "logs/desktop.log"); }

  // Runs the application with the fault injected and makes it send a report.
  void crash_once(const std::string& origin) {
    auto env = app_environment(home_.path(), origin, unique_instance_id());
    env["LD_PRELOAD"] = VC_FAULT_LIBRARY;
    AppUnderTest app(env);
    // The page's own first usage event may end the process before the page is up.
    try {
      if (app.wait_until("return !!window.__VC_IPC__;"))
        app.execute("window.__VC_IPC__.invoke('report', {event: 'error', kind: 'ui', code: 'boom'}); return null;");
    } catch (const std::exception&) {
    }
    ASSERT_TRUE(wait_for([&] { return fs::exists(marker()); }));
  }

  test::TempDir home_;
};

TEST_F(CrashTest, PanicIsLoggedMarkedAndReportedOnceAtTheNextStart) {
  FakeService service([](const test::FakeRequest&) { return FakeResponse::json("{}"); });
  crash_once(service.origin());
  EXPECT_NE(log().find("INFO startup version=1.1.0 brand=vellumcrest os=macos arch=x86_64 "
                       "data_dir=\"~/Library/Application Support/Vellumcrest Desktop\"\n"),
            std::string::npos)
      << log();
  // The exception escaped a worker task; the line names the statement that threw it.
  EXPECT_NE(log().find(" ERROR panic location=tests/e2e/fault/throwing_curl.cpp:8 message=\"injected fault\"\n"),
            std::string::npos)
      << log();
  EXPECT_EQ(fs::status(marker()).type(), fs::file_type::regular);
  EXPECT_EQ(service.request_count(), 0u);  // the crashing request never went out

  AppUnderTest again(app_environment(home_.path(), service.origin(), unique_instance_id()));
  again.wait_for_page();
  ASSERT_TRUE(wait_for_reports_of(service, "crash", 1));
  ASSERT_TRUE(wait_for([&] { return !fs::exists(marker()); }));
  auto requests = reports_of(service, "crash");
  ASSERT_EQ(requests.size(), 1u);
  auto body = Json::parse(requests[0].body);
  EXPECT_EQ(body["event"], "error");
  EXPECT_EQ(body["kind"], "crash");
  EXPECT_EQ(body["code"], "panic");
  EXPECT_FALSE(requests[0].header("authorization"));
}

TEST_F(CrashTest, MarkerIsDeletedEvenWhenTheServiceCannotBeReached) {
  int dead_port;
  {
    FakeService gone;
    dead_port = gone.port();
  }
  const std::string dead = "http://127.0.0.1:" + std::to_string(dead_port);
  crash_once(dead);
  AppUnderTest again(app_environment(home_.path(), dead, unique_instance_id()));
  again.wait_for_page();
  EXPECT_TRUE(wait_for([&] { return !fs::exists(marker()); }));
}

}  // namespace
}  // namespace vc::e2e

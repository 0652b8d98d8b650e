// A session bus that refuses the application its single-instance name: start-up fails
// with the one line of a shell that cannot start, and status 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "e2e/driver.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A private session bus whose policy lets anyone own any name but this one.
class RefusingBus {
 public:
  explicit RefusingBus(const std::string& refused_name) {
    socket_ = dir_.path() / "bus";
    const fs::path config = dir_.path() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <type>session</type>\n"
                             "  <listen>unix:path="
                          << socket_.string()
                          << "</listen>\n  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "    <deny own=\""
                          << refused_name << "\"/>\n  </policy>\n</busconfig>\n";
    pid_ = start_process({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"},
                         {{"PATH", "/usr/bin:/bin"}}, dir_.path() / "out", dir_.path() / "err");
    for (int i = 0; i < 200 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ~RefusingBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool up() const { return pid_ > 0 && fs::exists(socket_); }
  std::string address() const { return "unix:path=" + socket_.string(); }

 private:
  TempDir dir_;
  fs::path socket_;
  pid_t pid_ = -1;
};

TEST(InstanceRegistration, ARefusedNameEndsStartUpWithOneLineAndStatusOne) {
  TempDir home;
  test::FakeService service;
  const std::string instance = unique_instance_id();
  RefusingBus bus(instance);
  ASSERT_TRUE(bus.up());
  auto env = app_environment(home.path(), service.origin(), instance);
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  ProcessResult r = run_process({app_binary()}, env);
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string prefix = "Vellumcrest failed to start: cannot register the single instance: ";
  EXPECT_TRUE(r.err.starts_with(prefix)) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
}

}  // namespace
}  // namespace vc::e2e

// Events from the back end reach a page subscription, and only while it lasts.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/driver.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

TEST(ShellEvents, UpdateProgressReachesTheSubscriptionUntilUnlisten) {
  test::TempDir home;
  AppUnderTest probe(app_environment(home.path(), "http://127.0.0.1:9", unique_instance_id()), VC_PROBE_BINARY);
  ASSERT_TRUE(probe.wait_until("return !!window.__VC_IPC__ && !!document.getElementById('probe');"));
  Json listened = probe.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__got = [];"
      "window.__VC_IPC__.listen('desktop-update-progress', (p) => window.__got.push(p))"
      "  .then((un) => { window.__unlisten = un; done('ok'); }, (e) => done(e));");
  ASSERT_EQ(listened, "ok");

  const Json progress = {{"stage", "download"}, {"downloaded", 5}, {"total", 10}};
  ASSERT_TRUE(probe.call("emit", {{"event", "desktop-update-progress"}, {"payload", progress}}).ok);
  ASSERT_TRUE(probe.call("emit", {{"event", "other-event"}, {"payload", 1}}).ok);
  ASSERT_TRUE(probe.wait_until("return window.__got.length === 1;"));
  EXPECT_EQ(probe.execute("return window.__got[0];"), progress);

  probe.execute_async("const done = arguments[arguments.length - 1]; window.__unlisten().then(() => done(1));");
  ASSERT_TRUE(probe.call("emit", {{"event", "desktop-update-progress"}, {"payload", {{"stage", "install"}}}}).ok);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(probe.execute("return window.__got.length;"), 1);
}

}  // namespace
}  // namespace vc::e2e

// Command bodies through the real dispatcher: any number may wait on the network while
// every other command still answers.
#include <gtest/gtest.h>

#include "lib/dispatcher.hpp"
#include "support/fake_shell.hpp"
#include "support/service_app.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

using test::FakeResponse;
using test::FakeService;
using test::FakeShell;

TEST(Dispatcher, BootAnswersWhileSixtyFourBodiesWaitOnASilentService) {
  FakeService service([](const test::FakeRequest&) {
    FakeResponse r;
    r.hang = true;
    return r;
  });
  test::TempDir dir;
  FakeShell shell;
  shell.manage(test::service_app(service, dir.path() / "data"));

  std::vector<std::shared_ptr<test::RecordingResolver>> waiting;
  for (int i = 0; i < 64; ++i) {
    auto [call, resolver] = FakeShell::invocation("balance", shell::Json::object());
    ASSERT_TRUE(invoke_handler(shell, call));
    waiting.push_back(resolver);
  }
  ASSERT_TRUE(service.wait_for_requests(64, std::chrono::seconds(20)));

  auto [boot, boot_reply] = FakeShell::invocation("boot", shell::Json::object());
  ASSERT_TRUE(invoke_handler(shell, boot));
  // The bound only keeps a starved dispatcher from hanging the test; the point is that
  // boot answers while every balance call is still waiting.
  auto reply = boot_reply->wait_for(std::chrono::seconds(60));
  size_t still_waiting = 0;
  for (auto& r : waiting) still_waiting += r->answered() ? 0 : 1;
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->value["brand"], "vellumcrest");
  EXPECT_EQ(still_waiting, 64u);

  service.stop();  // the waiting bodies now fail with net
  for (auto& r : waiting) {
    auto outcome = r->wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->value["fail"], "net") << outcome->value.dump();
  }
}

}  // namespace
}  // namespace vc

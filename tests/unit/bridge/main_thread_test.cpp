// Replies and events reach GTK and WebKit only on the thread that runs the event loop,
// also after that loop has ended while command bodies still run.
#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/shell/main_thread.hpp"

namespace vc::shell {
namespace {

// Runs what is due on the main context here, as a turn of the loop does.
void drain_main_context() {
  while (g_main_context_iteration(g_main_context_default(), FALSE)) {
  }
}

TEST(PostToMain, RunsAtOnceOnTheLoopsThreadAndAtItsNextTurnFromAnotherThread) {
  GMainContext* main = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main));  // this thread runs the loop
  const auto self = std::this_thread::get_id();

  std::thread::id ran_on;
  post_to_main([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, self);

  ran_on = {};
  std::thread([&] { post_to_main([&] { ran_on = std::this_thread::get_id(); }); }).join();
  EXPECT_EQ(ran_on, std::thread::id()) << "ran on the posting thread";
  drain_main_context();
  EXPECT_EQ(ran_on, self);
  g_main_context_release(main);
}

TEST(PostToMain, AfterTheLoopEndedAPostNeverRunsOnTheBodysThread) {
  // Nobody owns the main context: the loop has ended and the process is about to end.
  std::thread::id ran_on;
  std::thread::id worker;
  std::thread([&] {
    worker = std::this_thread::get_id();
    post_to_main([&] { ran_on = std::this_thread::get_id(); });
  }).join();
  EXPECT_NE(ran_on, worker);
  EXPECT_EQ(ran_on, std::thread::id());

  GMainContext* main = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main));
  drain_main_context();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  g_main_context_release(main);
}

}  // namespace
}  // namespace vc::shell

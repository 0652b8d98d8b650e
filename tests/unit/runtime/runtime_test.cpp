// The runtime gives every task a thread at once: tasks that wait never hold back others.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/runtime/runtime.hpp"

namespace vc {
namespace {

// A gate that tasks wait on until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(Runtime, ATaskRunsWhileSixtyFourOthersWait) {
  Gate gate;
  std::atomic<int> waiting{0};
  std::vector<TaskHandle> blocked;
  for (int i = 0; i < 64; ++i)
    blocked.push_back(spawn([&] {
      ++waiting;
      gate.wait();
    }));
  TaskHandle late = spawn([] {});
  // Generous bounds: they only keep a broken runtime from hanging the test.
  const bool late_ran = late.wait_for(std::chrono::seconds(20));
  const bool all_waiting = [&] {
    for (int i = 0; i < 2000 && waiting.load() < 64; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return waiting.load() == 64;
  }();
  gate.open();
  for (auto& t : blocked) t.wait();
  EXPECT_TRUE(late_ran);
  EXPECT_TRUE(all_waiting);
}

TEST(Runtime, TasksOneAfterAnotherReuseIdleThreads) {
  for (int i = 0; i < 5; ++i) spawn([] {}).wait();
  const unsigned before = runtime_threads();
  for (int i = 0; i < 200; ++i) spawn([] {}).wait();
  // A task's end is told only once its thread is idle again, so the next task takes it.
  EXPECT_LE(runtime_threads(), before);
}

TEST(Runtime, AHandleTellsWhenItsTaskEnded) {
  Gate gate;
  TaskHandle t = spawn([&] { gate.wait(); });
  EXPECT_TRUE(t.valid());
  EXPECT_FALSE(t.finished());
  EXPECT_FALSE(t.wait_for(std::chrono::milliseconds(20)));
  gate.open();
  t.wait();
  EXPECT_TRUE(t.finished());
  EXPECT_TRUE(TaskHandle().finished());
}

}  // namespace
}  // namespace vc

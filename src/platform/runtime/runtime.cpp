#include "platform/runtime/runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vc {

struct TaskHandle::State {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

bool TaskHandle::finished() const {
  if (!state_) return true;
  std::lock_guard lock(state_->m);
  return state_->done;
}

void TaskHandle::wait() const {
  if (!state_) return;
  std::unique_lock lock(state_->m);
  state_->cv.wait(lock, [&] { return state_->done; });
}

bool TaskHandle::wait_for(std::chrono::milliseconds timeout) const {
  if (!state_) return true;
  std::unique_lock lock(state_->m);
  return state_->cv.wait_for(lock, timeout, [&] { return state_->done; });
}

namespace {

// Bodies block on the network for up to 90 s, so the pool is wider than the CPU count;
// a waiting task (the crash follow-up) then never starves the task it waits for.
constexpr unsigned kWorkers = 16;

class Pool {
 public:
  Pool() {
    for (unsigned i = 0; i < kWorkers; ++i) threads_.emplace_back([this] { run(); });
  }

  void push(std::function<void()> job) {
    {
      std::lock_guard lock(m_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::jthread> threads_;
};

Pool& pool() {
  static Pool* p = new Pool();  // never destroyed: see spawn()
  return *p;
}

}  // namespace

TaskHandle spawn(std::function<void()> task) {
  auto state = std::make_shared<TaskHandle::State>();
  pool().push([state, task = std::move(task)] {
    task();
    {
      std::lock_guard lock(state->m);
      state->done = true;
    }
    state->cv.notify_all();
  });
  return TaskHandle(state);
}

unsigned runtime_workers() { return kWorkers; }

}  // namespace vc

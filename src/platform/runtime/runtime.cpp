#include "platform/runtime/runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/base/fatal.hpp"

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

// Threads beyond these few end after a minute without work, so a burst of waiting
// bodies leaves no lasting cost.
constexpr unsigned kKeptThreads = 4;
constexpr std::chrono::seconds kIdleLinger{60};

// A pool that grows with the number of tasks in flight: every queued task is matched by
// an idle thread, or a new thread is started for it. Only when the system refuses a
// thread does a task wait for the next free one.
class Pool {
 public:
  // `then` runs once the thread that ran `job` counts as idle again, so whoever it wakes
  // and hands the next task finds that thread free instead of starting another.
  void push(std::function<void()> job, std::function<void()> then) {
    {
      std::lock_guard lock(m_);
      jobs_.push_back(Job{std::move(job), std::move(then)});
      if (jobs_.size() > idle_) {
        start_thread();
        return;
      }
    }
    cv_.notify_one();
  }

  unsigned threads() {
    std::lock_guard lock(m_);
    return threads_;
  }

 private:
  // Called with the lock held.
  void start_thread() {
    try {
      std::thread([this] { run(); }).detach();
      ++threads_;
    } catch (const std::system_error&) {
      if (threads_ == 0) fatal("unable to start a worker thread");
    }
  }

  void run() {
    std::unique_lock lock(m_);
    std::function<void()> then;
    for (;;) {
      ++idle_;
      if (then) {
        lock.unlock();
        then();
        then = nullptr;
        lock.lock();
      }
      const bool has_job = cv_.wait_for(lock, kIdleLinger, [&] { return !jobs_.empty(); });
      --idle_;
      if (!has_job) {
        if (threads_ > kKeptThreads) {
          --threads_;
          return;
        }
        continue;
      }
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job.run();
      job.run = nullptr;  // what the task captured is released outside the lock
      then = std::move(job.then);
      lock.lock();
    }
  }

  struct Job {
    std::function<void()> run;
    std::function<void()> then;
  };

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  unsigned idle_ = 0;     // threads waiting for a job
  unsigned threads_ = 0;  // threads alive
};

Pool& pool() {
  static Pool* p = new Pool();  // never destroyed: see spawn()
  return *p;
}

}  // namespace

TaskHandle spawn(std::function<void()> task) {
  auto state = std::make_shared<TaskHandle::State>();
  pool().push(std::move(task), [state] {
    {
      std::lock_guard lock(state->m);
      state->done = true;
    }
    state->cv.notify_all();
  });
  return TaskHandle(state);
}

unsigned runtime_threads() { return pool().threads(); }

}  // namespace vc

// The asynchronous runtime: a fixed pool of worker threads on which every command
// body, error report and follow-up runs. Handles let a caller wait for a task's end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vc {

class TaskHandle {
 public:
  TaskHandle() = default;
  bool valid() const { return state_ != nullptr; }
  bool finished() const;
  void wait() const;
  // True when the task ended within the time.
  bool wait_for(std::chrono::milliseconds timeout) const;

  struct State;
  explicit TaskHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

// Starts a task on the shared pool. The pool lives until the process ends; it is never
// torn down, so an exit never waits for a request in flight.
TaskHandle spawn(std::function<void()> task);

// Number of worker threads of the shared pool.
unsigned runtime_workers();

}  // namespace vc

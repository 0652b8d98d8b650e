// The asynchronous runtime on which every command body, error report and follow-up
// runs. A task never waits for a worker: an idle thread takes it, or a new one starts,
// so a body that waits on the network, a file or the keyring holds only its own thread.
// Handles let a caller wait for a task's end.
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

// Starts a task at once. The runtime lives until the process ends; it is never torn
// down, so an exit never waits for a request in flight.
TaskHandle spawn(std::function<void()> task);

// Worker threads alive now, idle ones included.
unsigned runtime_threads();

}  // namespace vc

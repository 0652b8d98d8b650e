// The shell as the dispatcher sees it, without a window: managed state, and resolvers
// that keep the one outcome of a call for the test to wait on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/shell/shell.hpp"

namespace vc::test {

class RecordingResolver final : public shell::Resolver {
 public:
  struct Outcome {
    bool ok = false;
    shell::Json value;
  };

  void resolve(const shell::Json& reply) override { set({true, reply}); }
  void reject(const shell::Json& value) override { set({false, value}); }

  // The outcome, once given within the time.
  std::optional<Outcome> wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, timeout, [&] { return outcome_.has_value(); });
    return outcome_;
  }
  bool answered() {
    std::lock_guard lock(m_);
    return outcome_.has_value();
  }

 private:
  void set(Outcome o) {
    {
      std::lock_guard lock(m_);
      if (outcome_) return;
      outcome_ = std::move(o);
    }
    cv_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::optional<Outcome> outcome_;
};

class FakeShell final : public shell::Handle {
 public:
  using shell::Handle::manage;
  using shell::Handle::state;
  void manage(std::type_index type, std::shared_ptr<void> value) override {
    std::lock_guard lock(m_);
    state_[type] = std::move(value);
  }
  std::shared_ptr<void> state(std::type_index type) const override {
    std::lock_guard lock(m_);
    auto it = state_.find(type);
    return it == state_.end() ? nullptr : it->second;
  }
  bool has_window(const std::string&) const override { return false; }
  bool unminimize(const std::string&) override { return false; }
  bool focus(const std::string&) override { return false; }
  void emit(const std::string&, const shell::Json&) override {}
  void restart() override {}
  bool exit(int) override { return false; }

  // A call as the bridge hands it over, with a resolver to wait on.
  static std::pair<shell::Invocation, std::shared_ptr<RecordingResolver>> invocation(std::string command,
                                                                                     shell::Json args) {
    auto resolver = std::make_shared<RecordingResolver>();
    return {shell::Invocation{std::move(command), std::move(args), resolver}, resolver};
  }

 private:
  mutable std::mutex m_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace vc::test

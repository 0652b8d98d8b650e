#include "lib/panic_hook.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace vc {
namespace {

// A thread that dies while it holds the logger's lock (a write in progress) must still
// reach the marker and the previous hook: the line is given up after a short wait.
void write_panic_line(Logger& logger, const std::string& line) {
  auto lock = lock_log_within(logger, std::chrono::seconds(1));
  if (lock.owns_lock()) (void)append_log_line(logger, line);
}

}  // namespace

void panic_hook(const PanicHookState& state, const FatalInfo& info) {
  if (state.logger) {
    const LogFields fields = {{"location", info.location},
                              {"message", info.message.value_or("non-string panic")}};
    write_panic_line(*state.logger, format_log_line(*state.logger, "ERROR", "panic", fields));
  }
  std::error_code ignored;
  std::filesystem::create_directories(state.data_dir, ignored);
  // Non-blocking: a FIFO in the marker's place must not hold the process here for ever.
  const int fd = ::open(state.marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd >= 0) ::close(fd);
  if (state.previous) state.previous(info);
}

void install_panic_hook(std::filesystem::path data_dir, std::filesystem::path marker,
                        std::shared_ptr<Logger> logger) {
  auto state = std::make_shared<PanicHookState>();
  state->data_dir = std::move(data_dir);
  state->marker = std::move(marker);
  state->logger = std::move(logger);
  state->previous = take_fatal_hook();
  set_fatal_hook([state](const FatalInfo& info) { panic_hook(*state, info); });
  route_terminate_to_fatal();
}

}  // namespace vc

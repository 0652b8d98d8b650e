#include "lib/end_process.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace vc {

void end_process(int status, const std::shared_ptr<Logger>& logger) {
  // Held to the end: a body that logs now waits until the process is gone.
  std::unique_lock<std::mutex> log_lock;
  if (logger) log_lock = lock_log_within(*logger, std::chrono::seconds(1));
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace vc

#include "support/awaited_reporters.hpp"

namespace vc::test {

std::shared_ptr<Reporter> AwaitedReporters::make(const std::filesystem::path& data_dir,
                                                 std::shared_ptr<Logger> logger) {
  {
    std::lock_guard lock(count_->m);
    ++count_->alive;
  }
  // The last share may go on a worker: the count's lock orders all the report did before
  // it with what the waiting test does after.
  std::shared_ptr<Reporter> reporter(new Reporter(), [count = count_](Reporter* r) {
    delete r;
    std::lock_guard lock(count->m);
    --count->alive;
    count->cv.notify_all();
  });
  reporter->data_dir = data_dir;
  reporter->logger = std::move(logger);
  return reporter;
}

bool AwaitedReporters::wait_all_gone(std::chrono::seconds limit) const {
  std::unique_lock lock(count_->m);
  return count_->cv.wait_for(lock, limit, [&] { return count_->alive == 0; });
}

}  // namespace vc::test

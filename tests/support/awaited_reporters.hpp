// Error reports run on the runtime's workers and hold their Reporter until they end; a
// test's world (its service, its temporary folders, its server's TLS state) goes when the
// test does. The application keeps what a report uses until the process ends; a test
// waits instead: its world makes its Reporters here and, before it goes, waits until no
// report holds one any more.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/api/reporter.hpp"

namespace vc::test {

class AwaitedReporters {
 public:
  // A new Reporter for this data folder and logger, counted until its last share goes.
  std::shared_ptr<Reporter> make(const std::filesystem::path& data_dir, std::shared_ptr<Logger> logger);

  // Waits until every Reporter made here is gone; the caller drops its own shares first.
  // False when reports still hold one after `limit` (a report gives up after 10 s).
  bool wait_all_gone(std::chrono::seconds limit = std::chrono::seconds(60)) const;

 private:
  struct Count {
    std::mutex m;
    std::condition_variable cv;
    int alive = 0;
  };
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace vc::test

#include "core/engine/stale_temp_files.hpp"

#include <mutex>
#include <set>

#include "core/engine/compare_and_write.hpp"
#include "core/engine/temp_name.hpp"
#include "platform/fs/private_file_sweep.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

// The folders this process has swept. A leftover is made only by a process that ended
// in the middle of a write: a failed write of ours removes its own temporary file, and
// the single instance keeps any other process of ours from writing meanwhile. So once
// a folder has been swept, sweeping it again in the same process would find nothing; a
// later run pays one look at each file's path instead of a listing of its folder.
class SweptFolders {
 public:
  // True the first time a folder is named.
  bool first_time(const fs::path& folder) {
    std::lock_guard hold(lock_);
    return folders_.insert(folder).second;
  }

  void clear() {
    std::lock_guard hold(lock_);
    folders_.clear();
  }

 private:
  std::mutex lock_;
  std::set<fs::path> folders_;
};

SweptFolders& swept_folders() {
  static auto* const swept = new SweptFolders;  // never destroyed: bodies may still run at exit
  return *swept;
}

}  // namespace

void remove_stale_temp_files(const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    const fs::path folder = write_target(file).parent_path();
    if (!folder.empty() && swept_folders().first_time(folder)) remove_private_files(folder, is_temp_file_name);
  }
}

void forget_swept_folders() { swept_folders().clear(); }

}  // namespace vc

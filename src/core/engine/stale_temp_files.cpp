#include "core/engine/stale_temp_files.hpp"

#include <algorithm>

#include "core/engine/compare_and_write.hpp"
#include "core/engine/temp_name.hpp"
#include "platform/fs/private_file_sweep.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

}  // namespace

void remove_stale_temp_files(const std::vector<fs::path>& files) {
  std::vector<fs::path> seen;
  for (const auto& file : files) {
    const fs::path folder = write_target(file).parent_path();
    if (folder.empty() || std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    remove_private_files(folder, is_temp_file_name);
  }
}

}  // namespace vc

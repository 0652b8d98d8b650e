#include "core/engine/stale_temp_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/engine/compare_and_write.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

bool is_temp_name(const std::string& name) {
  if (name.size() != kTempFilePrefix.size() + 6 || !name.starts_with(kTempFilePrefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTempFilePrefix.size()), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

void remove_stale_temp_files(const std::vector<fs::path>& files) {
  std::vector<fs::path> seen;
  for (const auto& file : files) {
    std::error_code resolved;
    fs::path target = fs::canonical(file, resolved);
    const fs::path folder = (resolved ? file : target).parent_path();
    if (std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (!is_temp_name(it->path().filename().string())) continue;
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace vc

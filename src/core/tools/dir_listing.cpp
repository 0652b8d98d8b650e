#include "core/tools/dir_listing.hpp"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace vc {
namespace {

// An entry the file system cannot hand over is left out and the listing goes on; only a
// failure that keeps coming back ends it, so a broken folder cannot hold a caller.
constexpr int kFailuresInARow = 16;

}  // namespace

std::vector<std::filesystem::path> list_dir_paths(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  int failures = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno == 0 || ++failures >= kFailuresInARow) break;
      continue;
    }
    failures = 0;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    out.push_back(folder / entry->d_name);
  }
  ::closedir(dir);
  return out;
}

}  // namespace vc

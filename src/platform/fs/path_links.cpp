#include "platform/fs/path_links.hpp"

#include <sys/stat.h>

#include "platform/fs/path_check.hpp"

namespace vc {

namespace fs = std::filesystem;

std::optional<fs::path> link_away(const fs::path& path) {
  if (check_path_bytes(path)) return std::nullopt;
  fs::path prefix;
  for (const auto& part : path) {
    prefix /= part;
    struct stat st {};
    // Missing, or not to be looked at: nothing below can be a link of the path.
    if (::lstat(prefix.c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode) && ::stat(prefix.c_str(), &st) != 0) return prefix;
  }
  return std::nullopt;
}

fs::path resolved_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

}  // namespace vc

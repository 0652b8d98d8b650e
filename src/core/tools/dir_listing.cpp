#include "core/tools/dir_listing.hpp"

#include <system_error>

namespace vc {

std::vector<std::filesystem::path> list_dir_paths(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // A failed read ends the listing with what was read so far; no order is imposed.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path());
  return out;
}

}  // namespace vc

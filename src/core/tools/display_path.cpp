#include "core/tools/display_path.hpp"

#include <vector>

#include "platform/base/utf8.hpp"

namespace vc {
namespace {

// Components without the empty one that a trailing slash leaves.
std::vector<std::filesystem::path> components(const std::filesystem::path& p) {
  std::vector<std::filesystem::path> out;
  for (const auto& c : p)
    if (!c.empty()) out.push_back(c);
  return out;
}

}  // namespace

std::string display_path(const std::filesystem::path& home, const std::filesystem::path& path) {
  const auto home_parts = components(home);
  const auto path_parts = components(path);
  bool under_home = !home_parts.empty() && home_parts.size() <= path_parts.size();
  for (std::size_t i = 0; under_home && i < home_parts.size(); ++i)
    under_home = home_parts[i] == path_parts[i];
  if (!under_home) return lossy_utf8(path.native());
  std::filesystem::path rest;
  for (std::size_t i = home_parts.size(); i < path_parts.size(); ++i) rest /= path_parts[i];
  return "~/" + lossy_utf8(rest.native());
}

}  // namespace vc

#include "platform/archive/entry_path.hpp"

namespace vc {
namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

std::optional<EntryPath> split_entry_path(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const auto parts = components(name);
  if (parts.empty()) return std::nullopt;
  for (auto part : parts)
    if (part == "..") return std::nullopt;
  EntryPath out;
  out.top = std::string(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) out.below.emplace_back(parts[i]);
  return out;
}

bool link_target_inside(const std::vector<std::string>& below, std::string_view target) {
  if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos) return false;
  // The link's own folder: every component of its path but the last.
  std::size_t depth = below.empty() ? 0 : below.size() - 1;
  bool climbing = true;
  for (auto part : components(target)) {
    if (part == "..") {
      // A ".." after a name would climb from wherever that name leads if it is a link.
      if (!climbing || depth == 0) return false;
      --depth;
    } else {
      climbing = false;
    }
  }
  return true;
}

}  // namespace vc

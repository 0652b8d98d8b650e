// Where an archive entry may land: inside the target folder, never beside or above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// An entry name split into its top-level folder and the path below it. Empty and "."
// components are dropped; an absolute name, a ".." component or a name with no
// component at all gives none.
struct EntryPath {
  std::string top;
  std::vector<std::string> below;  // empty: the top-level folder itself
};
std::optional<EntryPath> split_entry_path(std::string_view name);

// True when a symbolic link at `below` (as split_entry_path gives it) whose target is
// `target` resolves inside the top-level folder, on folders that are no links
// themselves: the target is relative, and its ".." components, which may only lead it,
// do not climb above the top-level folder.
bool link_target_inside(const std::vector<std::string>& below, std::string_view target);

}  // namespace vc

#include "core/engine/created_folders.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/fs/empty_folder.hpp"
#include "platform/fs/path_check.hpp"

namespace vc {

namespace fs = std::filesystem;

namespace {

std::size_t depth(const fs::path& path) { return static_cast<std::size_t>(std::distance(path.begin(), path.end())); }

}  // namespace

std::vector<fs::path> folders_made_for(const fs::path& file, const std::vector<fs::path>& noted) {
  std::vector<fs::path> folders = noted;
  if (!check_path_bytes(file)) {
    struct stat st {};
    for (fs::path p = file.parent_path(); p.has_relative_path(); p = p.parent_path()) {
      // Seen without following links: a link in the place of a folder is the user's.
      if (::lstat(p.c_str(), &st) == 0 || errno != ENOENT) break;
      if (std::find(folders.begin(), folders.end(), p) == folders.end()) folders.push_back(p);
    }
  }
  // All of them lie above the one file, so their depth orders them.
  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) { return depth(a) < depth(b); });
  return folders;
}

void remove_created_folders(const Record& record) {
  struct Made {
    fs::path folder;
    fs::path anchor;  // the folder that held the outermost note of the same file
  };
  std::vector<Made> made;
  for (const auto& file : record.files) {
    if (file.created_folders.empty()) continue;
    const auto outermost = std::min_element(file.created_folders.begin(), file.created_folders.end(),
                                            [](const fs::path& a, const fs::path& b) { return depth(a) < depth(b); });
    for (const auto& folder : file.created_folders) made.push_back({folder, outermost->parent_path()});
  }
  std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return depth(a.folder) > depth(b.folder); });
  for (const auto& m : made) remove_empty_folder(m.anchor, m.folder.lexically_relative(m.anchor));
}

}  // namespace vc

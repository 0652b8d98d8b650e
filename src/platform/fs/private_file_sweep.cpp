#include "platform/fs/private_file_sweep.hpp"

#include <dirent.h>

#include <string>
#include <vector>

#include "platform/fs/private_file.hpp"

namespace vc {

void remove_private_files(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& matches) {
  // The listing's own descriptor serves the *at calls: one open folder throughout, and
  // no duplicate to make.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dir_fd = ::dirfd(dir);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (matches(entry->d_name)) names.emplace_back(entry->d_name);

  for (const auto& name : names) remove_private_entry(dir_fd, name.c_str());
  ::closedir(dir);
}

}  // namespace vc

#include "platform/fs/private_file_sweep.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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

  const uid_t me = names.empty() ? 0 : ::geteuid();
  for (const auto& name : names) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || (st.st_mode & 07777) != 0600) continue;
    // Ours has one name; a second name is a hard link the user made to a file they keep.
    if (st.st_nlink != 1) continue;
    // Flag 0: unlinkat never removes a folder, and removes a link itself, not its target.
    (void)::unlinkat(dir_fd, name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace vc

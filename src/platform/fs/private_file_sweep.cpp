#include "platform/fs/private_file_sweep.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vc {

void remove_private_files(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& matches) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  // fdopendir takes the descriptor over; a duplicate stays ours for the *at calls.
  const int list_fd = ::dup(dir_fd);
  DIR* dir = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
  if (!dir) {
    if (list_fd >= 0) ::close(list_fd);
    ::close(dir_fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (matches(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(dir);

  const uid_t me = ::geteuid();
  for (const auto& name : names) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me || (st.st_mode & 07777) != 0600) continue;
    // Ours has one name; a second name is a hard link the user made to a file they keep.
    if (st.st_nlink != 1) continue;
    // Flag 0: unlinkat never removes a folder, and removes a link itself, not its target.
    (void)::unlinkat(dir_fd, name.c_str(), 0);
  }
  ::close(dir_fd);
}

}  // namespace vc

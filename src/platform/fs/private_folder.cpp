#include "platform/fs/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace vc {

namespace fs = std::filesystem;

std::error_code make_private_folder(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700 &&
      st.st_uid == ::geteuid())
    return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  return ec;
}

}  // namespace vc

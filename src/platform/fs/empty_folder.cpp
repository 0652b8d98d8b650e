#include "platform/fs/empty_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fs/path_check.hpp"
#include "platform/fs/unique_fd.hpp"

namespace vc {

void remove_empty_folder(const std::filesystem::path& anchor, const std::filesystem::path& below) {
  if (check_path_bytes(anchor) || check_path_bytes(below) || below.empty() || below.is_absolute()) return;
  std::vector<std::string> names;
  for (const auto& part : below) {
    const std::string name = part.string();
    if (name.empty() || name == "." || name == "..") return;
    names.push_back(name);
  }

  std::optional<UniqueFd> dir;
  dir.emplace(::open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (dir->get() < 0) return;
    const int inner = ::openat(dir->get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    dir.emplace(inner);
  }
  if (dir->get() < 0) return;
  // AT_REMOVEDIR removes only an empty folder, and a link in its place is not one.
  (void)::unlinkat(dir->get(), names.back().c_str(), AT_REMOVEDIR);
}

}  // namespace vc

#include "platform/updater/install_archive.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/archive/unpack_tar_gz.hpp"

namespace vc {
namespace {

std::string errno_text(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// A new empty folder beside `installed`, named after it.
Expected<std::filesystem::path, std::string> sibling_folder(const std::filesystem::path& installed,
                                                           const char* purpose) {
  std::string name = ".";
  name += installed.filename().string();
  name += purpose;
  name += "-XXXXXX";
  std::string pattern = (installed.parent_path() / name).string();
  if (!::mkdtemp(pattern.data())) return Unexpected(errno_text("create a folder beside the installed one"));
  return std::filesystem::path(pattern);
}

bool is_executable_file(const std::filesystem::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

Expected<void, std::string> sync_folder(const std::filesystem::path& folder, bool whole_file_system) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Unexpected(errno_text("open for flushing"));
  const int rc = whole_file_system ? ::syncfs(fd) : ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (rc != 0) return Unexpected(errno_text("flush"));
  return {};
}

void remove_quietly(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// installed <-> fresh, so that the installed name always names a whole folder. Where the
// file system cannot exchange, the old folder moves aside first and comes back when the
// second rename fails.
Expected<void, std::string> swap_folders(const std::filesystem::path& installed, const std::filesystem::path& fresh) {
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return Unexpected(errno_text("exchange the folders"));
  auto aside = sibling_folder(installed, ".old");
  if (!aside) return Unexpected(aside.error());
  if (::rename(installed.c_str(), aside->c_str()) != 0) {
    const std::string failure = errno_text("move the installed folder aside");
    remove_quietly(*aside);
    return Unexpected(failure);
  }
  if (::rename(fresh.c_str(), installed.c_str()) != 0) {
    const std::string failure = errno_text("move the new folder in place");
    if (::rename(aside->c_str(), installed.c_str()) != 0) return Unexpected(failure + "; the old folder stays aside");
    return Unexpected(failure);
  }
  // The old folder now stands where the caller expects it: under the fresh name.
  if (::rename(aside->c_str(), fresh.c_str()) != 0) remove_quietly(*aside);
  return {};
}

}  // namespace

std::filesystem::path running_executable() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  // The file was replaced while it runs; its folder is still the installed one.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

Expected<void, std::string> install_archive(std::string_view archive, const std::filesystem::path& executable) {
  if (executable.empty() || !executable.has_parent_path()) return Unexpected(std::string("no installed folder"));
  const std::filesystem::path installed = executable.parent_path();
  struct stat installed_stat{};
  if (::stat(installed.c_str(), &installed_stat) != 0 || !S_ISDIR(installed_stat.st_mode))
    return Unexpected(errno_text("read the installed folder"));

  auto fresh = sibling_folder(installed, ".update");
  if (!fresh) return Unexpected(fresh.error());
  auto fail = [&](std::string why) -> Expected<void, std::string> {
    remove_quietly(*fresh);
    return Unexpected(std::move(why));
  };
  if (auto unpacked = unpack_tar_gz(archive, *fresh); !unpacked) return fail("unpack: " + unpacked.error());
  if (!is_executable_file(*fresh / executable.filename()))
    return fail("the archive holds no executable " + executable.filename().string());
  if (::chmod(fresh->c_str(), installed_stat.st_mode & 07777) != 0) return fail(errno_text("set the folder's mode"));
  if (auto synced = sync_folder(*fresh, true); !synced) return fail(synced.error());

  if (auto swapped = swap_folders(installed, *fresh); !swapped) return fail(swapped.error());
  (void)sync_folder(installed.parent_path(), false);
  remove_quietly(*fresh);  // the old folder; the running image keeps its open files
  return {};
}

}  // namespace vc

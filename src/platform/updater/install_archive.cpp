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

// installed <-> fresh, so that the installed name always names a whole folder. Answers
// where the old folder is then. Where the file system cannot exchange, the old folder
// moves aside and the new one takes its name right after: the installed name is missing
// only between those two renames. A second rename that fails brings the old one back.
Expected<std::filesystem::path, std::string> swap_folders(const std::filesystem::path& installed,
                                                          const std::filesystem::path& fresh) {
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) return fresh;
  if (errno != EINVAL && errno != ENOSYS) return Unexpected(errno_text("exchange the folders"));
  // Made before the first rename, so nothing but the second one stands between them.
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
  return *aside;
}

bool is_plain_file(const std::filesystem::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ".<installed>" + purpose + "-" and six letters or digits, as mkdtemp makes them.
bool is_sibling_name(const std::string& name, const std::string& installed_name, std::string_view purpose) {
  const std::string prefix = "." + installed_name + std::string(purpose) + "-";
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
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

bool is_installed_folder(const std::filesystem::path& folder) { return is_plain_file(folder / kInstallManifest); }

Expected<void, std::string> install_archive(std::string_view archive, const std::filesystem::path& executable) {
  if (executable.empty() || !executable.has_parent_path()) return Unexpected(std::string("no installed folder"));
  const std::filesystem::path installed = executable.parent_path();
  struct stat installed_stat{};
  if (::stat(installed.c_str(), &installed_stat) != 0 || !S_ISDIR(installed_stat.st_mode))
    return Unexpected(errno_text("read the installed folder"));
  // Whatever else shares the executable's folder is not ours to replace.
  if (!is_installed_folder(installed))
    return Unexpected("not an installed folder (no " + std::string(kInstallManifest) + "): " + installed.string());

  auto fresh = sibling_folder(installed, ".update");
  if (!fresh) return Unexpected(fresh.error());
  auto fail = [&](std::string why) -> Expected<void, std::string> {
    remove_quietly(*fresh);
    return Unexpected(std::move(why));
  };
  if (auto unpacked = unpack_tar_gz(archive, *fresh); !unpacked) return fail("unpack: " + unpacked.error());
  if (!is_installed_folder(*fresh)) return fail("the archive holds no " + std::string(kInstallManifest));
  if (!is_executable_file(*fresh / executable.filename()))
    return fail("the archive holds no executable " + executable.filename().string());
  if (::chmod(fresh->c_str(), installed_stat.st_mode & 07777) != 0) return fail(errno_text("set the folder's mode"));
  if (auto synced = sync_folder(*fresh, true); !synced) return fail(synced.error());

  auto old = swap_folders(installed, *fresh);
  if (!old) return fail(old.error());
  (void)sync_folder(installed.parent_path(), false);
  remove_quietly(*old);  // the running image keeps its open files
  return {};
}

std::vector<std::filesystem::path> remove_install_leftovers(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> left;
  if (executable.empty() || !executable.has_parent_path()) return left;
  const std::filesystem::path installed = executable.parent_path();
  if (!is_installed_folder(installed)) return left;
  const std::string installed_name = installed.filename().string();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(installed.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!is_sibling_name(name, installed_name, ".update") && !is_sibling_name(name, installed_name, ".old")) continue;
    struct stat st{};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    std::error_code removed;
    std::filesystem::remove_all(entry.path(), removed);
    if (removed) left.push_back(entry.path());
  }
  return left;
}

}  // namespace vc

#include "platform/updater/install_archive.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/archive/unpack_tar_gz.hpp"
#include "platform/updater/carry_over.hpp"
#include "platform/updater/sibling_notes.hpp"

namespace vc {
namespace {

std::string errno_text(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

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
Expected<std::filesystem::path, std::string> swap_folders(const InstalledFolder& folder,
                                                          const std::filesystem::path& fresh,
                                                          const std::filesystem::path& notes_file,
                                                          std::vector<NotedFolder>& notes) {
  const std::filesystem::path& installed = folder.path;
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) return fresh;
  if (errno != EINVAL && errno != ENOSYS) return Unexpected(errno_text("exchange the folders"));
  // Made before the first rename, so nothing but the second one stands between them.
  auto aside = make_noted_sibling(installed, ".old", folder.st, notes_file, notes);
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

Expected<void, std::string> install_archive(std::string_view archive, const std::filesystem::path& executable,
                                            const std::filesystem::path& notes_file) {
  // Checked again here: the folder may have changed while the archive came.
  auto folder = inspect_installed_folder(executable);
  if (!folder) return Unexpected(folder.error());
  const std::filesystem::path& installed = folder->path;
  auto notes = read_sibling_notes(notes_file);
  if (!notes) return Unexpected("read the notes of folders beside the installed one: " + notes.error().message());

  auto fresh = make_noted_sibling(installed, ".update", folder->st, notes_file, *notes);
  if (!fresh) return Unexpected(fresh.error());
  auto fail = [&](std::string why) -> Expected<void, std::string> {
    // Only a failed swap that could not move the old folder back leaves the installed
    // name missing; the new version, whole, is then all there is to start.
    struct stat st {};
    if (::lstat(installed.c_str(), &st) == 0) remove_quietly(*fresh);
    (void)forget_gone_folders(notes_file, *notes);
    return Unexpected(std::move(why));
  };
  // The group and mode first: in a folder with the set-group-id bit, what is unpacked
  // takes the folder's group, as it did in the installed one.
  if (::chown(fresh->c_str(), static_cast<uid_t>(-1), folder->st.st_gid) != 0)
    return fail(errno_text("give the new folder its group"));
  if (::chmod(fresh->c_str(), folder->st.st_mode & 07777) != 0) return fail(errno_text("set the folder's mode"));
  if (auto unpacked = unpack_tar_gz(archive, *fresh); !unpacked) return fail("unpack: " + unpacked.error());
  if (!is_installed_folder(*fresh)) return fail("the archive holds no " + std::string(kInstallManifest));
  if (!is_executable_file(*fresh / executable.filename()))
    return fail("the archive holds no executable " + executable.filename().string());
  if (auto carried = carry_over(*folder, *fresh); !carried) return fail("carry over: " + carried.error());
  if (auto synced = sync_folder(*fresh, true); !synced) return fail(synced.error());

  auto old = swap_folders(*folder, *fresh, notes_file, *notes);
  if (!old) return fail(old.error());
  (void)sync_folder(installed.parent_path(), false);
  remove_quietly(*old);  // the running image keeps its open files
  // A folder that could not be removed stays noted: the next start tries again.
  (void)forget_gone_folders(notes_file, *notes);
  return {};
}

}  // namespace vc

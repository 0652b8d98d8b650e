#include "platform/fs/private_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fs/path_check.hpp"
#include "platform/fs/unique_fd.hpp"
#include "platform/fs/whole_file.hpp"

namespace vc {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

bool single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The folder, open for the *at calls; -1 with errno set when it cannot be opened.
int open_folder(const std::filesystem::path& folder) {
  if (check_path_bytes(folder)) {
    errno = EINVAL;
    return -1;
  }
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool is_private_file(const struct stat& st) {
  // Ours has one name; a second name is a hard link the user made to a file they keep.
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 && st.st_nlink == 1;
}

Expected<PrivateFile, std::error_code> read_private_file(const std::filesystem::path& folder, std::string_view name) {
  using State = PrivateFile::State;
  if (!single_name(name)) return PrivateFile{State::foreign, {}};
  const UniqueFd dir(open_folder(folder));
  if (dir.get() < 0) {
    if (errno == ENOENT) return PrivateFile{State::missing, {}};
    return Unexpected(last_error());
  }
  // O_NOFOLLOW: a link in the folder is refused, never followed; O_NONBLOCK: a FIFO
  // there must not wait for a writer before it is seen to be no file.
  const std::string entry(name);
  const UniqueFd file(::openat(dir.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return PrivateFile{State::missing, {}};
    if (errno == ELOOP) return PrivateFile{State::foreign, {}};
    return Unexpected(last_error());
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return Unexpected(last_error());
  if (!is_private_file(st)) return PrivateFile{State::foreign, {}};
  auto bytes = read_open_file(file.get(), static_cast<std::uint64_t>(st.st_size));
  if (!bytes) return Unexpected(bytes.error());
  return PrivateFile{State::read, std::move(*bytes)};
}

void remove_private_entry(int dir_fd, const char* name) {
  struct stat st {};
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !is_private_file(st)) return;
  // Flag 0: unlinkat never removes a folder, and removes a link itself, not its target.
  (void)::unlinkat(dir_fd, name, 0);
}

void remove_private_file(const std::filesystem::path& folder, std::string_view name) {
  if (!single_name(name)) return;
  const UniqueFd dir(open_folder(folder));
  if (dir.get() < 0) return;
  remove_private_entry(dir.get(), std::string(name).c_str());
}

}  // namespace vc

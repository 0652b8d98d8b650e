#include "core/api/install_id.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/utf8.hpp"
#include "platform/fs/whole_file.hpp"
#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

std::error_code errno_code(int e) { return std::error_code(e, std::generic_category()); }

// How a read of the file went: the id, a damaged file, no file, or another failure.
enum class ReadState { ok, damaged, missing, failed };

struct ReadResult {
  ReadState state = ReadState::failed;
  Uuid id{};
  std::error_code error;
};

ReadResult read_install_id(const std::filesystem::path& file) {
  ReadResult r;
  // A FIFO in the file's place fails instead of blocking every report behind the lock.
  auto read = read_whole_file(file);
  if (!read) {
    r.state = read.error() == std::errc::no_such_file_or_directory ? ReadState::missing : ReadState::failed;
    r.error = read.error();
    return r;
  }
  const std::string& bytes = *read;
  if (!valid_utf8(bytes)) {
    r.state = ReadState::damaged;
    return r;
  }
  const auto id = parse_uuid(trim_white_space(bytes));
  if (!id) {
    r.state = ReadState::damaged;
    return r;
  }
  r.state = ReadState::ok;
  r.id = *id;
  return r;
}

// Moves tmp to target only when target does not exist. EEXIST tells that another
// writer got there first.
int move_no_replace(const std::filesystem::path& tmp, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: link(2) never replaces either.
  if (::link(tmp.c_str(), target.c_str()) != 0) return errno;
  ::unlink(tmp.c_str());
  return 0;
}

Expected<Uuid, std::error_code> create_install_id(ReportState& state, const std::filesystem::path& data_dir,
                                                  bool replace) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return Unexpected(ec);
  auto id = random_uuid_v4();
  if (!id) return Unexpected(std::make_error_code(std::errc::io_error));
  auto suffix = random_alnum(6);
  if (!suffix) return Unexpected(std::make_error_code(std::errc::io_error));

  const std::filesystem::path tmp = data_dir / (".tmp" + *suffix);
  const std::filesystem::path target = data_dir / "install-id";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Unexpected(errno_code(errno));
  const std::string text = uuid_text(*id);
  std::size_t written = 0;
  int write_error = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_error = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && write_error == 0 && errno != EINTR) write_error = errno;
  if (write_error != 0) {
    ::unlink(tmp.c_str());
    return Unexpected(errno_code(write_error));
  }

  const int moved = replace ? (::rename(tmp.c_str(), target.c_str()) == 0 ? 0 : errno) : move_no_replace(tmp, target);
  if (moved == EEXIST && !replace) {
    // Another writer created the file first: its id is the one.
    ::unlink(tmp.c_str());
    const ReadResult again = read_install_id(target);
    if (again.state == ReadState::ok) {
      state.install_id = again.id;
      return again.id;
    }
    if (again.state == ReadState::damaged) return Unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
    return Unexpected(again.error);
  }
  if (moved != 0) {
    ::unlink(tmp.c_str());
    return Unexpected(errno_code(moved));
  }
  state.install_id = *id;
  return *id;
}

}  // namespace

Expected<Uuid, std::error_code> load_or_create_install_id(ReportState& state,
                                                          const std::filesystem::path& data_dir) {
  if (state.install_id) return *state.install_id;
  const ReadResult read = read_install_id(data_dir / "install-id");
  switch (read.state) {
    case ReadState::ok:
      state.install_id = read.id;
      return read.id;
    case ReadState::missing:
      return create_install_id(state, data_dir, false);
    case ReadState::damaged:
      return create_install_id(state, data_dir, true);
    case ReadState::failed:
      break;
  }
  return Unexpected(read.error);
}

}  // namespace vc

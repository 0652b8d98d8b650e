// The log files: desktop.log, rotated to desktop.log.1 (one generation). Each line is
// one open-append-close, so an outside rename or deletion is seen at the next line, and
// anything in the log's place that is not the log's own (a link, a FIFO, another user's
// file) is replaced, never written to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/diag/logger.hpp"
#include "platform/fs/link_check.hpp"

namespace vc {
namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// O_NONBLOCK: a FIFO in the file's place would otherwise stop every writer at this open,
// with the lock held (no effect on a regular file). O_NOFOLLOW: never through a link.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

}  // namespace

Expected<void, std::error_code> append_log_line(Logger& logger, std::string_view line) {
  const std::filesystem::path current = logger.log_dir / "desktop.log";
  struct stat st {};
  std::uintmax_t size = 0;
  if (::lstat(current.c_str(), &st) == 0) {
    if (is_own_plain_file(st)) {
      size = static_cast<std::uintmax_t>(st.st_size);
    } else if (::unlink(current.c_str()) != 0 && errno != ENOENT) {
      // Whatever else holds the name goes (what a link names stays as it is) and a fresh
      // file starts. A folder there cannot go: the line is lost, the next one tries again.
      return Unexpected(last_error());
    }
  } else if (errno == ENOENT) {
    // The folder is made only when the log is not there: where it is, the folder is too,
    // and a line costs one look-up of the path fewer.
    std::error_code ec;
    std::filesystem::create_directories(logger.log_dir, ec);
    if (ec) return Unexpected(ec);
  } else {
    return Unexpected(last_error());
  }

  if (size + line.size() > LOG_ROTATE_BYTES) {
    // A rotation that cannot happen now (a folder in desktop.log.1's place) costs no
    // line: the file grows past its bound until a later line's rotation succeeds.
    const std::filesystem::path previous = logger.log_dir / "desktop.log.1";
    (void)::rename(current.c_str(), previous.c_str());
  }

  const int fd = ::open(current.c_str(), kAppendFlags, 0600);
  if (fd < 0) return Unexpected(last_error());
  // Something not the log's own put in its place after the look-up: this line is lost,
  // the next one replaces it.
  struct stat opened {};
  const bool looked_up = ::fstat(fd, &opened) == 0;
  if (!looked_up || !is_own_plain_file(opened)) {
    const std::error_code err = looked_up ? std::make_error_code(std::errc::operation_not_permitted) : last_error();
    ::close(fd);
    return Unexpected(err);
  }
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::error_code err = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
      ::close(fd);
      return Unexpected(err);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) return Unexpected(last_error());
  return {};
}

}  // namespace vc

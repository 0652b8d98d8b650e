// The log files: desktop.log, rotated to desktop.log.1 (one generation). Each line is
// one open-append-close, so an outside rename or deletion is seen at the next line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/diag/logger.hpp"

namespace vc {
namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

}  // namespace

Expected<void, std::error_code> append_log_line(Logger& logger, std::string_view line) {
  std::error_code ec;
  std::filesystem::create_directories(logger.log_dir, ec);
  if (ec) return Unexpected(ec);

  const std::filesystem::path current = logger.log_dir / "desktop.log";
  struct stat st {};
  std::uintmax_t size = 0;
  if (::stat(current.c_str(), &st) == 0)
    size = static_cast<std::uintmax_t>(st.st_size);
  else if (errno != ENOENT)
    return Unexpected(last_error());

  if (size + line.size() > LOG_ROTATE_BYTES) {
    const std::filesystem::path previous = logger.log_dir / "desktop.log.1";
    if (::rename(current.c_str(), previous.c_str()) != 0) return Unexpected(last_error());
  }

  // Non-blocking: a FIFO in the file's place would otherwise stop every writer at this
  // open, with the lock held. (No effect on a regular file.)
  const int fd = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return Unexpected(last_error());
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

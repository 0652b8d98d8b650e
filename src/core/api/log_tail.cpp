#include "core/api/log_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/base/utf8.hpp"
#include "platform/fs/link_check.hpp"
#include "platform/fs/unique_fd.hpp"

namespace vc {
namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// A log file open for reading, with its size.
struct LogFile {
  std::optional<UniqueFd> fd;  // none: no file of the log's own there
  std::uint64_t size = 0;
};

// Opens the file and checks it is the log's own. No file with `ec` unset: none at all, a
// link, or a file of another user, which is passed over so that nothing but the log is
// ever sent.
LogFile open_log(const std::filesystem::path& path, std::error_code& ec) {
  // Non-blocking, so a FIFO in the file's place cannot hold the logger's lock forever.
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (raw < 0) {
    if (errno != ENOENT && errno != ELOOP) ec = last_error();
    return {};
  }
  LogFile file{std::optional<UniqueFd>(std::in_place, raw), 0};
  struct stat st {};
  if (::fstat(raw, &st) != 0) {
    ec = last_error();
    return {};
  }
  if (S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  if (!is_own_plain_file(st)) return {};
  file.size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

// Appends the file's last `count` bytes (fewer when it has shrunk meanwhile).
bool append_last(const LogFile& file, std::uint64_t count, std::string& out, std::error_code& ec) {
  if (!file.fd || count == 0) return true;
  off_t at = static_cast<off_t>(file.size - count);
  const std::size_t start = out.size();
  out.resize(start + count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(file.fd->get(), out.data() + start + got, count - got, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ec = last_error();
      out.resize(start);
      return false;
    }
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
    at += n;
  }
  out.resize(start + got);
  return true;
}

}  // namespace

Expected<std::string, std::error_code> read_log_tails(const std::filesystem::path& log_dir) {
  // Both files are opened and checked first, so a file in the wrong state fails the read
  // even when none of its bytes would be sent.
  std::error_code ec;
  const LogFile previous = open_log(log_dir / "desktop.log.1", ec);
  if (ec) return Unexpected(ec);
  const LogFile current = open_log(log_dir / "desktop.log", ec);
  if (ec) return Unexpected(ec);
  // Only what is sent: the current file's end, and before it as much of the previous
  // file's end as the rest of the limit takes.
  const std::uint64_t from_current = std::min<std::uint64_t>(current.size, UPLOAD_TAIL_BYTES);
  const std::uint64_t from_previous = std::min<std::uint64_t>(previous.size, UPLOAD_TAIL_BYTES - from_current);
  std::string bytes;
  bytes.reserve(from_previous + from_current);
  if (!append_last(previous, from_previous, bytes, ec) || !append_last(current, from_current, bytes, ec))
    return Unexpected(ec);
  return bytes;
}

std::string upload_log_text(std::string bytes) {
  if (bytes.size() > UPLOAD_TAIL_BYTES) bytes.erase(0, bytes.size() - UPLOAD_TAIL_BYTES);
  std::string text = valid_utf8(bytes) ? std::move(bytes) : lossy_utf8(bytes);
  if (text.size() > UPLOAD_TAIL_BYTES) {
    // Replacement characters are longer than the bytes they stand for.
    std::size_t cut = text.size() - UPLOAD_TAIL_BYTES;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    text.erase(0, cut);
  }
  return text;
}

}  // namespace vc

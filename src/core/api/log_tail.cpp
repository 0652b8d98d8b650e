#include "core/api/log_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/utf8.hpp"
#include "platform/fs/link_check.hpp"

namespace vc {
namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Appends the file's last UPLOAD_TAIL_BYTES to `out`. False with `ec` unset: no file of
// the log's own there (none at all, a link, or a file of another user), which is passed
// over so that nothing but the log is ever sent.
bool append_tail(const std::filesystem::path& path, std::string& out, std::error_code& ec) {
  // Non-blocking, so a FIFO in the file's place cannot hold the logger's lock forever.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno != ENOENT && errno != ELOOP) ec = last_error();
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    ec = last_error();
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  if (is_link(st) || st.st_uid != ::geteuid()) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  off_t at = size > UPLOAD_TAIL_BYTES ? static_cast<off_t>(size - UPLOAD_TAIL_BYTES) : 0;

  const std::size_t start = out.size();
  out.resize(start + UPLOAD_TAIL_BYTES);
  std::size_t got = 0;
  while (got < UPLOAD_TAIL_BYTES) {
    const ssize_t n = ::pread(fd.get(), out.data() + start + got, UPLOAD_TAIL_BYTES - got, at);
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
  std::string bytes;
  bytes.reserve(2 * UPLOAD_TAIL_BYTES);
  for (const char* name : {"desktop.log.1", "desktop.log"}) {
    std::error_code ec;
    append_tail(log_dir / name, bytes, ec);
    if (ec) return Unexpected(ec);
  }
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

#include "platform/fs/temp_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crypto/crypto.hpp"
#include "platform/fs/path_check.hpp"

namespace vc {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

Expected<TempFile, std::error_code> TempFile::create(const std::filesystem::path& dir,
                                                     std::string_view prefix,
                                                     std::size_t random_chars,
                                                     NameSource draw) {
  if (auto bad = check_path_bytes(dir)) return Unexpected(bad);
  if (!draw) draw = [random_chars] { return random_alnum(random_chars); };
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    auto name = draw();
    if (!name) return Unexpected(std::make_error_code(std::errc::io_error));
    std::filesystem::path path = dir / (std::string(prefix) + *name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Unexpected(last_error());
    }
    TempFile file(fd, std::move(path));
    if (::fchmod(fd, 0600) != 0) return Unexpected(last_error());
    return file;
  }
  return Unexpected(std::make_error_code(std::errc::file_exists));
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), owned_(other.owned_) {
  other.fd_ = -1;
  other.owned_ = false;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (owned_) ::unlink(path_.c_str());
}

Expected<void, std::error_code> TempFile::write_all(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected(last_error());
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

Expected<void, std::error_code> TempFile::sync() {
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return Unexpected(last_error());
  }
  return {};
}

Expected<void, std::error_code> TempFile::close() {
  if (fd_ < 0) return {};
  int fd = fd_;
  fd_ = -1;
  // The descriptor is gone after close(2) even when it reports an error; never retry.
  if (::close(fd) != 0 && errno != EINTR) return Unexpected(last_error());
  return {};
}

Expected<void, std::error_code> TempFile::rename_over(const std::filesystem::path& target) {
  if (auto bad = check_path_bytes(target)) return Unexpected(bad);
  if (::rename(path_.c_str(), target.c_str()) != 0) return Unexpected(last_error());
  owned_ = false;
  return {};
}

}  // namespace vc

#include "platform/fs/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/fs/path_check.hpp"
#include "platform/fs/unique_fd.hpp"

namespace vc {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

struct OpenFile {
  UniqueFd fd;
  std::uint64_t size = 0;
};

// The file open for reading, and its size, when it is a regular file.
Expected<OpenFile, std::error_code> open_regular(const std::filesystem::path& path) {
  if (auto bad = check_path_bytes(path)) return Unexpected(bad);
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Unexpected(last_error());
  UniqueFd file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Unexpected(last_error());
  if (S_ISDIR(st.st_mode)) return Unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return Unexpected(std::make_error_code(std::errc::invalid_argument));
  return OpenFile{std::move(file), static_cast<std::uint64_t>(st.st_size)};
}

// One read into `into`, again after an interruption.
ssize_t read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

Expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return Unexpected(file.error());
  return read_open_file(file->fd.get(), file->size);
}

Expected<std::string, std::error_code> read_open_file(int fd, std::uint64_t size) {
  // Read straight into the result, sized by the file; a file that grows meanwhile still reads whole.
  std::string out(size > 0 ? static_cast<std::size_t>(size) + 1 : 4096, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == out.size()) out.resize(out.size() * 2);
    const ssize_t n = read_some(fd, out.data() + length, out.size() - length);
    if (n < 0) return Unexpected(last_error());
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  out.resize(length);
  return out;
}

Expected<bool, std::error_code> file_equals(const std::filesystem::path& path, std::string_view bytes) {
  auto file = open_regular(path);
  if (!file) return Unexpected(file.error());
  // Read to the end whatever the size said, as read_whole_file does: the file may grow
  // meanwhile, and a failure to read it is a failure here too.
  // Pieces of 64 KiB: a settings file of 100 KiB takes three reads, not eight.
  char piece[64 * 1024];
  std::size_t at = 0;
  bool same = true;
  for (;;) {
    const ssize_t n = read_some(file->fd.get(), piece, sizeof piece);
    if (n < 0) return Unexpected(last_error());
    if (n == 0) return same && at == bytes.size();
    const auto got = static_cast<std::size_t>(n);
    if (same) same = got <= bytes.size() - at && bytes.compare(at, got, std::string_view(piece, got)) == 0;
    at += same ? got : 0;
  }
}

}  // namespace vc

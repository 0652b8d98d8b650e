#include "platform/fs/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/path_check.hpp"

namespace vc {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

Expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path) {
  if (auto bad = check_path_bytes(path)) return Unexpected(bad);
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Unexpected(last_error());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return Unexpected(last_error());
  if (S_ISDIR(st.st_mode)) return Unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return Unexpected(std::make_error_code(std::errc::invalid_argument));

  // Read straight into the result, sized by the file; a file that grows meanwhile still reads whole.
  std::string out(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + length, out.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected(last_error());
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  out.resize(length);
  return out;
}

}  // namespace vc

#include "platform/fs/file_holds.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/fs/path_check.hpp"

namespace vc {

bool file_holds(const std::filesystem::path& path, std::string_view bytes) {
  if (check_path_bytes(path)) return false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != bytes.size())
    return false;

  thread_local std::vector<char> buffer;
  // One byte more than expected, so a file that grew meanwhile is seen.
  if (buffer.size() < bytes.size() + 1) buffer.resize(bytes.size() + 1);
  std::size_t length = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + length, bytes.size() + 1 - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
    if (length > bytes.size()) return false;
  }
  return length == bytes.size() && std::memcmp(buffer.data(), bytes.data(), length) == 0;
}

}  // namespace vc

// Reading a whole file into memory, with the system's own error for every failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/expected.hpp"

namespace vc {

// Follows symbolic links. A folder fails with EISDIR; anything else that is not a
// regular file (a FIFO, a device, a socket) fails with EINVAL instead of blocking or
// reading forever. A path holding a NUL byte fails with EINVAL: the system would
// otherwise see a shorter, different path.
Expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

// The rest of a file already open for reading, `size` being what it held when opened
// (the read goes on past it when the file has grown).
Expected<std::string, std::error_code> read_open_file(int fd, std::uint64_t size);

// Whether the file holds exactly `bytes`: read piece by piece and compared, without a
// copy of the file in memory. Opens and fails as read_whole_file does.
Expected<bool, std::error_code> file_equals(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vc

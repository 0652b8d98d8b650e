#pragma once

#include <filesystem>
#include <system_error>

namespace vc {

// EINVAL for a path the system cannot take as it stands (an embedded NUL byte would
// cut it short and name another file); no error otherwise.
inline std::error_code check_path_bytes(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::filesystem::path::string_type::npos)
    return std::make_error_code(std::errc::invalid_argument);
  return {};
}

}  // namespace vc

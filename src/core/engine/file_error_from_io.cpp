#include "core/engine/file_error_from_io.hpp"

#include <cerrno>

#include "core/engine/path_text.hpp"

namespace vc {

FileError file_error_from_io(const std::filesystem::path& path, std::error_code failure) {
  const bool refused = failure == std::errc::permission_denied ||
                       failure == std::errc::operation_not_permitted ||
                       failure == std::errc::read_only_file_system;
  return refused ? FileError::permission(path_text(path)) : FileError::io(path_text(path));
}

}  // namespace vc

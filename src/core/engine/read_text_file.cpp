#include "core/engine/read_text_file.hpp"

#include "core/engine/file_error_from_io.hpp"
#include "platform/fs/whole_file.hpp"

namespace vc {

Expected<std::optional<std::string>, FileError> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
  return Unexpected(file_error_from_io(path, bytes.error()));
}

}  // namespace vc

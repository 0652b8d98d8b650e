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

Expected<bool, FileError> text_file_is(const std::filesystem::path& path, std::optional<std::string_view> expected) {
  // Without bytes to compare, any file there differs (an empty one too).
  auto same = file_equals(path, expected.value_or(std::string_view()));
  if (same) return expected && *same;
  if (same.error() == std::errc::no_such_file_or_directory) return !expected;
  return Unexpected(file_error_from_io(path, same.error()));
}

}  // namespace vc

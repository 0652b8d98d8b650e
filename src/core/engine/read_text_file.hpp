// Reading a whole file as bytes, with "not there" told apart from a failure.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The file's bytes, none when the system reports it does not exist, or the
// permission/io error naming `path`. The bytes are not checked in any way.
Expected<std::optional<std::string>, FileError> read_text_file(const std::filesystem::path& path);

// Whether the file holds exactly `expected` (none: whether there is no file), compared
// piece by piece without reading it into memory; read_text_file's errors.
Expected<bool, FileError> text_file_is(const std::filesystem::path& path, std::optional<std::string_view> expected);

}  // namespace vc

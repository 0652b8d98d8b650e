// The text of a path in an error: file paths are bytes, error texts are UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace vc {

// The path's bytes, with any ill-formed UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace vc

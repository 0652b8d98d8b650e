// UTF-8 checks and the lossy text of a path, for error messages and record files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vc {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Each maximal ill-formed part replaced by U+FFFD, as the Unicode standard recommends.
std::string lossy_utf8(std::string_view bytes);

// The text of a path for an error: its bytes, with any ill-formed UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace vc

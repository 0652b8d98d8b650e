// A path's bytes as UTF-8 text, each invalid sequence shown as U+FFFD.
#pragma once

#include <filesystem>
#include <string>

namespace vc {

std::string path_text(const std::filesystem::path& p);

}  // namespace vc

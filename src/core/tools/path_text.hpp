// A path's bytes as UTF-8 text, each invalid sequence shown as U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vc {

// Each maximal invalid subsequence becomes one U+FFFD; valid text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

std::string path_text(const std::filesystem::path& p);

}  // namespace vc

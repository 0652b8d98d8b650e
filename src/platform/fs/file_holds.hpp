// Whether a file holds exactly some bytes now, checked without keeping a copy.
#pragma once

#include <filesystem>
#include <string_view>

namespace vc {

// True when the path (links followed) is a regular file whose whole content is `bytes`.
// Any failure to open or read it, or any other kind of entry, is false. Reads through a
// buffer of the calling thread, so a check of an unchanged file allocates nothing.
bool file_holds(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vc

// What the file system says about one path, links followed. Any error (missing entry,
// broken link, no permission, a file where a folder should be) reads as absence.
#pragma once

#include <filesystem>

namespace vc {

bool entry_exists(const std::filesystem::path& p);  // any kind of entry
bool regular_file_at(const std::filesystem::path& p);
bool folder_at(const std::filesystem::path& p);

}  // namespace vc

// A folder's entries as full paths, in the order the file system yields them.
#pragma once

#include <filesystem>
#include <vector>

namespace vc {

// An empty list when the folder cannot be opened (missing, not a folder, no permission);
// an entry that cannot be read is left out.
std::vector<std::filesystem::path> list_dir_paths(const std::filesystem::path& folder);

}  // namespace vc

// The application's own folders, which hold backups and records of files with keys in
// them: reachable by this user only.
#pragma once

#include <filesystem>
#include <system_error>

namespace vc {

// Creates `folder` and its parents where missing and gives `folder` mode 0700. A folder
// of this user that already has exactly that mode is left alone: the change of mode
// would still be written to disk as a change of its inode.
std::error_code make_private_folder(const std::filesystem::path& folder);

}  // namespace vc

// Where the symbolic links on a file's path lead. A tool's file, or a folder of its path,
// may be a link into a dotfiles folder (as GNU stow lays them out), and that folder can be
// unmounted, moved away or re-pointed while a change record describes the file behind it.
#pragma once

#include <filesystem>
#include <optional>

namespace vc {

// The first entry of `path`, from the root down, that is a symbolic link whose target
// cannot be reached; none when every link on the way leads somewhere, or when the path
// ends at an entry that is simply missing. A file missing behind such a link has not
// been deleted: it comes back with the folder its link leads into.
std::optional<std::filesystem::path> link_away(const std::filesystem::path& path);

// The file `path` names with every link on the way resolved, whether it exists or not:
// the part that exists is resolved, the missing rest appended as it stands. The path
// unchanged when it cannot be resolved.
std::filesystem::path resolved_path(const std::filesystem::path& path);

}  // namespace vc

// Removing leftovers of our own from a folder: only files that can be nothing but a
// file this process's user created privately, never a link, a folder or a user's file.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace vc {

// Removes every entry of `folder` whose name `matches` and that is a private file
// (is_private_file: as seen without following links, a regular file owned by this
// process's effective user with mode exactly 0600, no set-id or sticky bit, and a single
// name). The entry is checked and removed through the open folder, so a path through a
// link is never followed. Failures are ignored.
void remove_private_files(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& matches);

}  // namespace vc

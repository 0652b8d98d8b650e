// The user's own entries of the installed folder go along into the new version.
#pragma once

#include <filesystem>
#include <string>

#include "platform/base/expected.hpp"
#include "platform/updater/installed_folder.hpp"

namespace vc {

// Copies every unlisted entry of `from` into `to`, the new version unpacked: at the same
// relative path, with the same bytes, permission bits and modification time; a symbolic
// link as the same link; a folder on the way that the new version lacks is made with the
// old folder's mode. Fails, naming the path, where the new version has an entry of its
// own at such a path: the user's file is then neither overwritten nor dropped. The
// group of a copy is the old one's where this user may give it. The failure text is for
// developers.
Expected<void, std::string> carry_over(const InstalledFolder& from, const std::filesystem::path& to);

}  // namespace vc

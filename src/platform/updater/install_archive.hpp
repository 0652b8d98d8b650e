// Installing an update archive: unpack beside the installed folder, then swap by rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"
#include "platform/updater/installed_folder.hpp"

namespace vc {

// The running executable's path (/proc/self/exe); empty when it cannot be read.
std::filesystem::path running_executable();

// Replaces the folder that holds `executable` with the archive's one top-level folder,
// only when inspect_installed_folder allows it: else nothing on disk is touched. Unpacks
// the archive into a new hidden sibling (".<folder>.update-XXXXXX", noted in
// `notes_file` before it is made), given the installed folder's group and mode first;
// checks that it holds the manifest and the executable's name as an executable regular
// file; carries the user's own entries over; flushes it to disk; then exchanges the two
// folders in one rename and removes the old one. Where the file system cannot exchange,
// two renames follow each other with nothing in between: the installed folder to
// ".<folder>.old-XXXXXX" (noted too), the new one into its place. Any failure before the
// swap removes the new folder and leaves the installed one as it was; the notes of
// folders that are gone are dropped. The failure text is for developers.
Expected<void, std::string> install_archive(std::string_view archive, const std::filesystem::path& executable,
                                            const std::filesystem::path& notes_file);

}  // namespace vc

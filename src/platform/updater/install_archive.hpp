// Installing an update archive: unpack beside the installed folder, then swap by rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/expected.hpp"

namespace vc {

// The running executable's path (/proc/self/exe); empty when it cannot be read.
std::filesystem::path running_executable();

// The install manifest: a regular file at the top of the application's own installed
// folder, listing every file of the release. A folder without it (a build folder,
// ~/.local/bin) is not the application's to replace.
inline constexpr const char* kInstallManifest = ".vellumcrest-install";

// True when `folder` holds the install manifest as a regular file (not a link to one).
bool is_installed_folder(const std::filesystem::path& folder);

// Replaces the folder that holds `executable` with the archive's one top-level folder,
// only when that folder is an installed folder: else nothing on disk is touched. Unpacks
// the archive into a new hidden sibling (".<folder>.update-XXXXXX"), checks that it holds
// the manifest and the executable's name as an executable regular file, flushes it to
// disk, then exchanges the two folders in one rename and removes the old one. Where the
// file system cannot exchange, two renames follow each other with nothing in between:
// the installed folder to ".<folder>.old-XXXXXX", the new one into its place. Any failure
// before the swap removes the new folder and leaves the installed one as it was. The
// failure text is for developers.
Expected<void, std::string> install_archive(std::string_view archive, const std::filesystem::path& executable);

// What a killed install leaves beside an installed folder: ".<folder>.update-XXXXXX"
// (a new version unpacked in part or whole, or the old one after an exchange) and
// ".<folder>.old-XXXXXX" (the old one moved aside). Once the executable runs from the
// installed folder again, each is only a leftover: those of exactly that name, folders
// owned by this user, are removed. Nothing happens beside a folder that is no installed
// folder. Answers the leftovers that could not be removed.
std::vector<std::filesystem::path> remove_install_leftovers(const std::filesystem::path& executable);

}  // namespace vc

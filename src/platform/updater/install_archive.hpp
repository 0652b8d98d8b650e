// Installing an update archive: unpack beside the installed folder, then swap by rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"

namespace vc {

// The running executable's path (/proc/self/exe); empty when it cannot be read.
std::filesystem::path running_executable();

// Replaces the folder that holds `executable` with the archive's one top-level folder:
// unpacks it into a new hidden sibling, checks that the executable's name is an
// executable regular file there, flushes it to disk, then exchanges the two folders in
// one rename (two renames where the file system cannot exchange) and removes the old
// one. Any failure before the exchange removes the new folder and leaves the installed
// one as it was. The failure text is for developers.
Expected<void, std::string> install_archive(std::string_view archive, const std::filesystem::path& executable);

}  // namespace vc

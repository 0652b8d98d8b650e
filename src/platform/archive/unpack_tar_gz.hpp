// Unpacking a gzip-compressed tar held in memory, on libarchive.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"

namespace vc {

// Writes the contents of the archive's one top-level folder into `target`, an existing
// empty folder. Only folders, regular files, symbolic links that stay inside and hard
// links to files unpacked before are written; an entry outside the one top-level folder,
// an absolute name, a ".." component, a repeated name, a device, FIFO or socket, or a
// write through a link fails the whole unpacking. Modes keep their permission bits
// without set-id bits or group and other write. On failure `target` holds part of the
// archive; the caller removes it. The failure text is for developers.
Expected<void, std::string> unpack_tar_gz(std::string_view archive, const std::filesystem::path& target);

}  // namespace vc

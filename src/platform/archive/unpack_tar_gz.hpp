// Unpacking a gzip-compressed tar held in memory, on libarchive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"

namespace vc {

// A release is about 100 MB in a few dozen files; an archive far beyond that is refused
// while it unpacks, before it can fill the disk or the folder.
inline constexpr std::uint64_t UNPACK_MAX_BYTES = 1ull << 30;
inline constexpr std::uint64_t UNPACK_MAX_ENTRIES = 100000;
// A release nests a few folders deep; a path far deeper only costs folders to make and
// to remove again.
inline constexpr std::size_t UNPACK_MAX_DEPTH = 32;

struct UnpackLimits {
  std::uint64_t max_bytes = UNPACK_MAX_BYTES;      // the sizes of all entries together
  std::uint64_t max_entries = UNPACK_MAX_ENTRIES;  // every entry, folders and links included,
                                                   // and every folder a path implies
  std::size_t max_depth = UNPACK_MAX_DEPTH;        // components of a path below the top folder
};

// Writes the contents of the archive's one top-level folder into `target`, an existing
// empty folder. Only folders, regular files, symbolic links that stay inside and hard
// links to files unpacked before are written; an entry outside the one top-level folder,
// an absolute name, a ".." component, a repeated name, a device, FIFO or socket, or a
// write through a link fails the whole unpacking, and so does passing a limit: the
// unpacking stops at the entry that passes it, before that entry is written. A folder
// that a path implies (a/b/c makes a and a/b) counts as an entry the first time. Modes keep
// their permission bits without set-id bits or group and other write. On failure
// `target` holds part of the archive; the caller removes it. The failure text is for
// developers.
Expected<void, std::string> unpack_tar_gz(std::string_view archive, const std::filesystem::path& target,
                                          const UnpackLimits& limits = {});

}  // namespace vc

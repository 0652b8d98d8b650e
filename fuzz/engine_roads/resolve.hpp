// Where a path leads on disk: every link on the way followed, as the kernel follows
// them, and where it leads nowhere.
#pragma once

#include <filesystem>

namespace vc::roads {

struct Resolved {
  std::filesystem::path real;  // no link on the way; the missing rest appended as given
  bool through_link = false;   // some folder or the file itself was a link
  bool dangling = false;       // a link on the way points at nothing
};

Resolved resolve(const std::filesystem::path& path);

}  // namespace vc::roads

// The installed folder as an update finds it: whether it is the application's own and
// this user's to replace, and which of its entries are the user's rather than the
// release's.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/expected.hpp"

namespace vc {

// The install manifest: a regular file at the top of the application's own installed
// folder, listing every file of the release. A folder without it (a build folder,
// ~/.local/bin) is not the application's to replace.
inline constexpr const char* kInstallManifest = ".vellumcrest-install";

// A manifest is a list of file names; anything near this size is not one.
inline constexpr std::uintmax_t INSTALL_MANIFEST_MAX_BYTES = 1u << 20;

// True when `folder` holds the install manifest as a regular file (not a link to one).
bool is_installed_folder(const std::filesystem::path& folder);

// An entry of the installed folder that its manifest does not list: the user's own.
struct UnlistedEntry {
  std::string relative;  // below the installed folder, components joined by "/"
  struct stat st {};     // as found, without following a link
};

struct InstalledFolder {
  std::filesystem::path path;
  struct stat st {};
  // Parents before what they hold. A folder is listed here only when no file of the
  // release lies below it; the folders of the release are not the user's.
  std::vector<UnlistedEntry> unlisted;
};

// The folder holding `executable`, when an update may replace it: it holds the install
// manifest; it and everything in it belong to the user running this process (never
// another user's folder taken over); every folder in it can be emptied and its parent
// written (so neither the old copy nor the new one is left behind for good); the new
// folder can be given its group; and it holds only folders, regular files and symbolic
// links, so that the user's own entries can be carried into the new version. Checked
// with this process's own rights, so privileges count as they will at the swap. The
// failure text is for developers.
Expected<InstalledFolder, std::string> inspect_installed_folder(const std::filesystem::path& executable);

}  // namespace vc

// Taking away a folder the application made, once nothing is left in it.
#pragma once

#include <filesystem>

namespace vc {

// Removes the folder `anchor`/`below` when it is an empty folder. `anchor` is opened as
// it stands (links followed, as when the folder was made inside it); each name of
// `below` is taken without following a link, so nothing is reached through a link put
// in the place of a folder since. `below` must be a relative path of plain names. A
// folder that holds anything, is gone, or is not a folder stays; failures are ignored.
void remove_empty_folder(const std::filesystem::path& anchor, const std::filesystem::path& below);

}  // namespace vc

// What a killed install leaves beside the installed folder, removed at the next start.
#pragma once

#include <filesystem>
#include <vector>

namespace vc {

// A killed install may leave ".<folder>.update-XXXXXX" (a new version unpacked in part
// or whole, or the old one after an exchange) and ".<folder>.old-XXXXXX" (the old one
// moved aside). Once the executable runs again, each is only a leftover, and only what
// is provably the install's goes: a folder of this user noted in `notes_file` whose
// identity is the one noted (or that holds the install manifest); an empty folder noted
// only before it was made; and beside an installed folder, one of those names that holds
// the install manifest (what builds that kept no notes left). A folder of the user's that
// merely fits the names stays, and so does anything that is no folder. Notes of what is
// gone or not ours are dropped. Answers the leftovers that could not be removed.
std::vector<std::filesystem::path> remove_install_leftovers(const std::filesystem::path& executable,
                                                            const std::filesystem::path& notes_file);

}  // namespace vc

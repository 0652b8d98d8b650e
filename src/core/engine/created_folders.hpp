// Folders a connect makes for a tool's file (a first ~/.kimi-code, OpenCode's folder,
// Claude Desktop's Claude-3p and its configLibrary) go again with the file at restore.
#pragma once

#include <filesystem>
#include <vector>

#include "core/engine/change_record.hpp"

namespace vc {

// The folders above `file` that its write will create, outermost first, together with
// `noted` (what an earlier run of the same file noted: folders we made then stay ours).
// A folder that exists now, or anything in its place, was not made by us and ends the
// walk up.
std::vector<std::filesystem::path> folders_made_for(const std::filesystem::path& file,
                                                    const std::vector<std::filesystem::path>& noted);

// Removes the folders the record notes as made by us, deepest first, each only when it
// is empty (the user may have put something there since) and reached from the folder
// that held the outermost of its file's notes without following a link. Failures are
// ignored; records of earlier builds note nothing, and nothing goes.
void remove_created_folders(const Record& record);

}  // namespace vc

// A recorded file whose tool's folder the user moved, pointing the tool at the new place
// with its override (CLAUDE_CONFIG_DIR, CODEX_HOME, ...): the file took our values and
// the key along, and the path in the record now leads nowhere.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/engine/change_record.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {

// Where the recorded file is read now, when it is no longer at its recorded path: the
// one file of the tool's files today (`now`) that the record does not name, with the same
// name and format, and that holds what we last wrote or any key we set (with our value
// or one the user gave it since). None when there is no such file, or more than one
// could be it.
std::optional<std::filesystem::path> relocated_file(const FileRecord& recorded, const Record& record,
                                                    const std::vector<ConfigFile>& now);

// The record's entry for the file at its new place; the folders made for it stayed
// behind with the old place, and no link of the old path leads to it.
FileRecord at_new_place(const FileRecord& recorded, const std::filesystem::path& path);

}  // namespace vc

// Giving a tool back the settings it had before the application changed them, keeping
// every change the user made since.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/engine/change_record.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// Restores every file of the tool's record, then deletes its backups and the record;
// any other backup of the tool goes too, so none outlives the record.
// A file still holding exactly what we wrote gets its backup back (or is deleted when
// we created it); any other file is reverted key by key, only where the key still holds
// our value; a value we wrote whole loses only our entries (our_entries.hpp). Whatever
// else someone set since stays and is reported. Returns the kept-change texts (full paths): files in record order, within
// a file from the last field to the first. Nothing to restore gives an empty list.
// Any failure leaves every file, the record and the backups as they were.
// `now`: the tool's files where it reads them today (tool_config_files); a recorded file
// that is gone because its folder moved there is restored at its new place.
Expected<std::vector<std::string>, FileError> restore_tool_files(const std::filesystem::path& dir,
                                                                 std::string_view tool,
                                                                 const std::vector<ConfigFile>& now = {});

// The first half of restore_tool_files, for a run whose files moved: the files are
// restored and the record removed, but the backups stay until the run's own record is
// in place, because a file that moved along with its folder still needs its backup.
// The caller removes the backups no record names then (delete_unnamed_backups).
Expected<void, FileError> restore_moved_files(const std::filesystem::path& dir, std::string_view tool);

// Removes every backup the record names, then the record file; failures are ignored.
void delete_backups(const std::filesystem::path& dir, const Record& record);

}  // namespace vc

// Backups: exact copies of configuration files as they were before the application's
// first change, kept in the data folder's "backups" folder until a restore.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// dir/backups
std::filesystem::path backups_dir(const std::filesystem::path& dir);

// <tool>-<position>-<random version-4 UUID, lower-case, hyphenated>, position being the
// file's place in the tool's plan counted from 0. Fails only when the system's entropy
// source does.
Expected<std::string, std::string> backup_name(std::string_view tool, std::size_t position);

// Writes `bytes` to a new backup file and returns its path. The data folder and its
// "backups" folder are created when missing and both set to mode 0700; a failure there
// names the backups folder. The file itself is written with compare_and_write and must
// not exist yet.
Expected<std::filesystem::path, FileError> make_backup(const std::filesystem::path& dir,
                                                       std::string_view tool,
                                                       std::size_t position,
                                                       std::string_view bytes);

// The bytes of the backup a record names for a file of `tool`. A record names only the
// application's own backups: the name of a backup of this tool (as backup_name makes it),
// looked up in dir/backups whatever folder the record gives (a record written while the
// data folder stood at another path still finds its backups there), and there a private
// file of this user (is_private_file). Any other name, or an entry of that name that is
// no such file, is the kind record: nothing outside the backups folder is ever read. None
// when the backup is gone.
Expected<std::optional<std::string>, FileError> read_backup(const std::filesystem::path& dir, std::string_view tool,
                                                            const std::filesystem::path& recorded);

// Removes the backup a record names, on the terms of read_backup; anything else stays.
void remove_backup(const std::filesystem::path& dir, std::string_view tool, const std::filesystem::path& recorded);

// Removes the tool's backups that its record, as it stands on disk, does not name (all
// of them when it has none): a backup a run gave up or made in vain, or one a process
// killed between writing a record and removing the backup left behind. A backup holds
// the user's file, secrets included, and nothing else would ever remove it. Only files
// exactly as make_backup leaves them are touched: named <tool>-<position>-<UUID> and
// private regular files of this user. Nothing is removed when the record cannot be
// read, nor a backup whose name the record's text holds anywhere. Callers remove backups only after the record that stopped naming them is in
// place, so a process killed in between leaves a backup too many, never one too few.
void delete_unnamed_backups(const std::filesystem::path& dir, std::string_view tool);

}  // namespace vc

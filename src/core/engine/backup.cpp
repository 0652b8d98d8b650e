#include "core/engine/backup.hpp"

#include <algorithm>
#include <vector>

#include "core/engine/change_record.hpp"
#include "core/engine/compare_and_write.hpp"
#include "core/engine/file_error_from_io.hpp"
#include "core/engine/path_text.hpp"
#include "core/engine/read_text_file.hpp"
#include "core/engine/record_reader.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/fs/path_check.hpp"
#include "platform/fs/private_folder.hpp"
#include "platform/fs/private_file.hpp"
#include "platform/fs/private_file_sweep.hpp"

namespace vc {

namespace fs = std::filesystem;

namespace {

// <tool>-<decimal position>-<UUID in its lower-case hyphenated form>, as backup_name makes it.
bool is_backup_name(std::string_view name, std::string_view tool) {
  if (name.size() < tool.size() + 2 || !name.starts_with(tool) || name[tool.size()] != '-') return false;
  name.remove_prefix(tool.size() + 1);
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos) return false;
  if (!std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dash), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const std::string_view uuid = name.substr(dash + 1);
  const auto parsed = parse_uuid(uuid);
  return parsed && uuid_text(*parsed) == uuid;
}

// The file names of the backups the record names; none when it does not read as a
// record of the tool. Names are compared alone: each holds a random UUID, and a record
// written while the data folder was reached by another spelling of its path still
// names its backups.
std::optional<std::vector<std::string>> backup_names(const std::optional<std::string>& text, std::string_view tool) {
  std::vector<std::string> names;
  if (!text) return names;
  auto record = parse_tool_record(*text, tool);
  if (!record) return std::nullopt;
  for (const auto& file : record->files)
    if (file.backup) names.push_back(file.backup->filename().string());
  return names;
}

}  // namespace

fs::path backups_dir(const fs::path& dir) { return dir / "backups"; }

Expected<std::string, std::string> backup_name(std::string_view tool, std::size_t position) {
  auto id = random_uuid_v4();
  if (!id) return Unexpected(id.error());
  return std::string(tool) + "-" + std::to_string(position) + "-" + uuid_text(*id);
}

Expected<fs::path, FileError> make_backup(const fs::path& dir, std::string_view tool,
                                          std::size_t position, std::string_view bytes) {
  const fs::path folder = backups_dir(dir);
  std::error_code ec = check_path_bytes(dir);
  if (ec) return Unexpected(file_error_from_io(folder, ec));
  for (const fs::path& private_dir : {dir, folder})
    if (ec = make_private_folder(private_dir); ec) return Unexpected(file_error_from_io(folder, ec));

  auto name = backup_name(tool, position);
  if (!name) return Unexpected(FileError::io(path_text(folder)));
  const fs::path path = folder / *name;
  if (auto r = compare_and_write(path, std::nullopt, bytes); !r) return Unexpected(r.error());
  return path;
}

Expected<std::optional<std::string>, FileError> read_backup(const fs::path& dir, std::string_view tool,
                                                            const fs::path& recorded) {
  const std::string name = recorded.filename().string();
  if (!is_backup_name(name, tool)) return Unexpected(FileError::record());
  const fs::path folder = backups_dir(dir);
  auto file = read_private_file(folder, name);
  if (!file) return Unexpected(file_error_from_io(folder / name, file.error()));
  switch (file->state) {
    case PrivateFile::State::missing: return std::optional<std::string>();
    case PrivateFile::State::foreign: return Unexpected(FileError::record());
    case PrivateFile::State::read: break;
  }
  return std::optional<std::string>(std::move(file->bytes));
}

void remove_backup(const fs::path& dir, std::string_view tool, const fs::path& recorded) {
  const std::string name = recorded.filename().string();
  if (is_backup_name(name, tool)) remove_private_file(backups_dir(dir), name);
}

void delete_unnamed_backups(const fs::path& dir, std::string_view tool) {
  auto bytes = read_text_file(record_path(dir, tool));
  if (!bytes) return;
  const std::optional<std::string>& text = *bytes;
  // A backup whose name the record's text holds is kept without parsing the record: the
  // record names it, or a value of the user's holds its name by chance and it stays
  // while that value does, which errs towards keeping. The record is parsed for the
  // others.
  std::optional<std::optional<std::vector<std::string>>> named;
  remove_private_files(backups_dir(dir), [&](std::string_view name) {
    if (!is_backup_name(name, tool) || (text && text->find(name) != std::string::npos)) return false;
    if (!named) named = backup_names(text, tool);
    return *named && std::find((*named)->begin(), (*named)->end(), name) == (*named)->end();
  });
}

}  // namespace vc

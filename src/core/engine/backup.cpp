#include "core/engine/backup.hpp"

#include <algorithm>
#include <vector>

#include "core/engine/change_record.hpp"
#include "core/engine/compare_and_write.hpp"
#include "core/engine/file_error_from_io.hpp"
#include "core/engine/path_text.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/fs/path_check.hpp"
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
  for (const fs::path& private_dir : {dir, folder}) {
    fs::create_directories(private_dir, ec);
    if (!ec) fs::permissions(private_dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return Unexpected(file_error_from_io(folder, ec));
  }

  auto name = backup_name(tool, position);
  if (!name) return Unexpected(FileError::io(path_text(folder)));
  const fs::path path = folder / *name;
  if (auto r = compare_and_write(path, std::nullopt, bytes); !r) return Unexpected(r.error());
  return path;
}

void delete_unnamed_backups(const fs::path& dir, std::string_view tool) {
  auto record = load_record(dir, tool);
  if (!record) return;
  // Names are compared alone: each holds a random UUID, and a record written while the
  // data folder was reached by another spelling of its path still names its backups.
  std::vector<std::string> named;
  if (*record)
    for (const auto& file : (*record)->files)
      if (file.backup) named.push_back(file.backup->filename().string());
  remove_private_files(backups_dir(dir), [&](std::string_view name) {
    return is_backup_name(name, tool) && std::find(named.begin(), named.end(), name) == named.end();
  });
}

}  // namespace vc

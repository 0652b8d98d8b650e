#include "core/engine/backup.hpp"

#include "core/engine/compare_and_write.hpp"
#include "core/engine/file_error_from_io.hpp"
#include "core/engine/path_text.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/fs/path_check.hpp"

namespace vc {

namespace fs = std::filesystem;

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

}  // namespace vc

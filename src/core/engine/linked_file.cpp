#include "core/engine/linked_file.hpp"

#include "core/engine/path_text.hpp"
#include "platform/fs/path_links.hpp"

namespace vc {

bool link_re_pointed(const FileRecord& recorded) {
  return recorded.target && resolved_path(recorded.path) != *recorded.target;
}

std::optional<FileRecord> retargeted(const FileRecord& recorded) {
  if (!link_re_pointed(recorded)) return std::nullopt;
  FileRecord file = recorded;
  file.path = *recorded.target;
  return file;
}

Expected<void, FileError> check_missing(const FileRecord& recorded, const std::filesystem::path& read) {
  if (link_away(recorded.path) || (recorded.target && link_away(*recorded.target)))
    return Unexpected(FileError::io(path_text(recorded.path)));
  std::error_code ec;
  // The file our write reached through a link, its folder gone with it: the dotfiles
  // tree is away (unmounted, moved), also when the user removed the link meanwhile.
  if (recorded.target && !std::filesystem::is_directory(recorded.target->parent_path(), ec))
    return Unexpected(FileError::io(path_text(recorded.path)));
  if (std::filesystem::exists(read, ec)) return Unexpected(FileError::race(path_text(read)));
  return {};
}

}  // namespace vc

#include "core/engine/compare_and_write.hpp"

#include "core/engine/file_error_from_io.hpp"
#include "core/engine/read_text_file.hpp"
#include "core/engine/path_text.hpp"
#include "platform/fs/path_check.hpp"
#include "platform/fs/temp_file.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

// The folder holding `target`: none for the root or an empty path; "." for a bare
// relative name.
std::optional<fs::path> parent_folder(const fs::path& target) {
  fs::path p = target;
  // "a/b/" names b, not a file inside b.
  while (!p.empty() && !p.has_filename() && p.has_relative_path()) p = p.parent_path();
  if (p.empty() || !p.has_relative_path()) return std::nullopt;
  fs::path parent = p.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

bool no_write_bit(const fs::file_status& st) {
  constexpr auto kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return (st.permissions() & kWriteBits) == fs::perms::none;
}

bool has_no_write_bit(const fs::path& target) {
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  if (ec) return false;  // status unreadable (typically: no file yet): go on
  return no_write_bit(st);
}

// Where a link leads, resolved whole; a link to nowhere is replaced itself.
fs::path link_target(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  return ec ? link : target;
}

}  // namespace

fs::path write_target(const fs::path& path) {
  // One lstat where the file is no link; resolving every folder of a deep path costs a
  // readlink each.
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec)) ? link_target(path) : path;
}

Expected<void, WriteFailure> compare_and_write_landed(const fs::path& path,
                                                      const std::optional<std::string>& expected,
                                                      std::string_view new_bytes) {
  const auto failed = [](FileError error, bool landed = false) {
    return Unexpected(WriteFailure{std::move(error), landed});
  };
  if (auto bad = check_path_bytes(path)) return failed(file_error_from_io(path, bad));

  // One look at the path, not following a link, answers where the write lands and, for a
  // file found there, that its folder exists and what its mode is: no folder to make and
  // no second look at the file.
  std::error_code look;
  const fs::file_status seen = fs::symlink_status(path, look);
  const bool link = fs::is_symlink(seen);
  const fs::path target = link ? link_target(path) : path;
  const bool found = !link && fs::exists(seen);

  const auto parent = parent_folder(target);
  if (!parent) return failed(FileError::io(path_text(path)));

  std::error_code ec;
  if (!found) {
    fs::create_directories(*parent, ec);
    if (ec) return failed(file_error_from_io(path, ec));
  }

  // Nothing there has no mode to refuse; through a link, or when the look failed, the
  // file is looked at as the write will reach it.
  const bool read_only =
      found ? no_write_bit(seen) : seen.type() != fs::file_type::not_found && has_no_write_bit(target);
  if (read_only) return failed(FileError::permission(path_text(path)));

  auto temp = TempFile::create(*parent, kTempFilePrefix, kTempRandomChars, draw_temp_name_tail);
  if (!temp) return failed(file_error_from_io(path, temp.error()));
  // From here on, leaving this function without renaming removes the temporary file.

  if (auto r = temp->write_all(new_bytes); !r) return failed(file_error_from_io(path, r.error()));
  if (auto r = temp->sync(); !r) return failed(file_error_from_io(path, r.error()));
  if (auto r = temp->close(); !r) return failed(file_error_from_io(path, r.error()));

  // Both checks compare the file piece by piece: no copy of a large file is made.
  auto unchanged = text_file_is(target, expected);
  if (!unchanged) return failed(unchanged.error());
  if (!*unchanged) return failed(FileError::race(path_text(path)));

  if (auto r = temp->rename_over(target); !r) return failed(file_error_from_io(path, r.error()));

  // Our bytes are in place now: a failure from here on leaves them there.
  auto written = text_file_is(target, new_bytes);
  if (!written) return failed(written.error(), true);
  if (!*written) return failed(FileError::race(path_text(path)), true);
  return {};
}

Expected<void, FileError> compare_and_write(const fs::path& path,
                                            const std::optional<std::string>& expected,
                                            std::string_view new_bytes) {
  auto written = compare_and_write_landed(path, expected, new_bytes);
  if (!written) return Unexpected(std::move(written.error().error));
  return {};
}

Expected<void, FileError> delete_if_unchanged(const fs::path& path, std::string_view expected) {
  auto current = read_text_file(path);
  if (!current) return Unexpected(current.error());
  if (!current->has_value() || **current != expected) return Unexpected(FileError::race(path_text(path)));

  std::error_code ec;
  if (!fs::remove(write_target(path), ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  if (ec) return Unexpected(file_error_from_io(path, ec));
  return {};
}

}  // namespace vc

/*
 * Loads and replaces a tool's JSON record on disk, with record_path giving both directions the
 * same file.
 */
#include "core/engine/change_record.hpp"

#include "core/engine/compare_and_write.hpp"
#include "core/engine/file_error_from_io.hpp"
#include "core/engine/read_text_file.hpp"
#include "core/engine/record_reader.hpp"
#include "core/engine/record_writer.hpp"
#include "platform/fs/path_check.hpp"
#include "platform/fs/private_folder.hpp"

namespace vc {

namespace fs = std::filesystem;

fs::path record_path(const fs::path& dir, std::string_view tool) {
  return dir / "records" / (std::string(tool) + ".json");
}

Expected<std::optional<Record>, FileError> load_record(const fs::path& dir, std::string_view tool) {
  auto bytes = read_text_file(record_path(dir, tool));
  if (!bytes) return Unexpected(bytes.error());
  // A missing file is a success holding no record, so callers can tell it from a failed read or
  // parse.
  if (!bytes->has_value()) return std::optional<Record>();
  auto record = parse_tool_record(**bytes, tool);
  if (!record) return Unexpected(record.error());
  return std::optional<Record>(std::move(*record));
}

Expected<void, FileError> write_change_record(const fs::path& dir, const Record& record) {
  const fs::path path = record_path(dir, record.tool);

  // Checked before anything is created, so a rejected path leaves no folder behind.
  std::error_code ec = check_path_bytes(dir);
  if (!ec) ec = make_private_folder(dir);
  if (ec) return Unexpected(file_error_from_io(path, ec));

  // These bytes, or none for a first record, are what compare_and_write expects to find: a change
  // made in between fails with race.
  auto current = read_text_file(path);
  if (!current) return Unexpected(current.error());

  // A failure here leaves the old record whole.
  auto text = record_text(record);
  if (!text) return Unexpected(text.error());

  return compare_and_write(path, *current, *text);
}

}  // namespace vc

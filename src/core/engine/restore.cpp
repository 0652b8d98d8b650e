#include "core/engine/restore.hpp"

#include <optional>
#include <variant>

#include "core/doc/document.hpp"
#include "core/engine/backup.hpp"
#include "core/engine/created_folders.hpp"
#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "core/doc/table_headers.hpp"
#include "core/engine/linked_file.hpp"
#include "core/engine/our_entries.hpp"
#include "core/engine/our_provider.hpp"
#include "core/engine/planned_write.hpp"
#include "core/engine/read_text_file.hpp"
#include "core/engine/relocated_file.hpp"
#include "core/engine/renamed_copies.hpp"
#include "core/engine/restore_summary.hpp"
#include "core/engine/set_before.hpp"
#include "core/engine/stale_temp_files.hpp"
#include "core/engine/value_matches_ours.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

// A file we created that holds nothing of anyone's any more.
bool is_empty(const Document& document, const std::string& rendered) {
  if (const auto* tree = std::get_if<jsonc::Tree>(&document.form))
    return tree->child_count(tree->root()) == 0 && rendered.find("//") == std::string::npos &&
           rendered.find("/*") == std::string::npos;
  return is_white_space_only(rendered);
}

// Parents our first write created go once nothing is left in them.
void remove_created_parents(Document& document, const Field& field) {
  for (auto parent = field.created_parents.rbegin(); parent != field.created_parents.rend(); ++parent) {
    const auto value = get_at_path(document, *parent);
    if (value && value->is_object() && value->empty()) remove_at_path(document, *parent);
  }
}

Expected<void, FileError> revert_field(Document& document, const FileRecord& file, const Field& field,
                                       const std::optional<std::string>& backup) {
  if (field.before.is_null()) {
    remove_at_path(document, field.path);
    remove_created_parents(document, field);
    return {};
  }
  if (auto set = set_before(document, field, backup); !set) return Unexpected(to_file_error(set.error(), file.path));
  return {};
}

// A value we wrote whole that others have added to or changed: ours leaves it, theirs stays.
Expected<void, FileError> revert_entries(Document& document, const FileRecord& file, const Field& field) {
  const bool there = get_at_path(document, field.path).has_value();
  if (auto r = revert_our_entries(document, field); !r) return Unexpected(to_file_error(r.error(), file.path));
  if (there && !get_at_path(document, field.path)) remove_created_parents(document, field);
  return {};
}

// A table whose keys went back holds no header line the user did not write: one we
// gave it when our keys went into it goes once it holds only tables again. The file as
// it was before our first change shows which headers were the user's; without it, a
// header that holds nothing goes, as a file we created never had it.
void drop_headers_we_added(Document& document, const FileRecord& file, const std::optional<std::string>& backup) {
  std::optional<Document> original;
  if (backup)
    if (auto parsed = parse_document(ConfigFormat::toml, *backup)) original = std::move(*parsed);
  for (const auto& field : file.fields) {
    if (field.path.size() < 2) continue;
    const KeyPath table(field.path.begin(), field.path.end() - 1);
    if (!original || !has_table_header(*original, table)) make_table_implicit(document, table);
  }
}

// The file's write after a key-by-key revert; kept texts are appended. `backup` is the
// file as it was before our first change, when it can be read.
Expected<PlannedWrite, FileError> revert_fields(const FileRecord& file, const std::string& current,
                                                const std::optional<std::string>& backup, std::vector<std::string>& kept) {
  auto document = parse_document(file.format, current);
  if (!document) return Unexpected(to_file_error(document.error(), file.path));
  // Judged on the file as it stands, before the provider a model goes through is taken out.
  std::vector<bool> with_our_provider;
  for (const auto& field : file.fields) with_our_provider.push_back(follows_our_provider(*document, file, field));
  // Copies of ours go first, so the parents we made go with our values once empty.
  remove_renamed_copies(*document, file);
  for (std::size_t i = file.fields.size(); i-- > 0;) {
    const Field& field = file.fields[i];
    if (value_matches_ours(*document, field) || with_our_provider[i]) {
      if (auto r = revert_field(*document, file, field, backup); !r) return Unexpected(r.error());
      continue;
    }
    if (auto r = revert_entries(*document, file, field); !r) return Unexpected(r.error());
    // Whatever someone else set stays, follow keys too: it is reported unless the key
    // is back to what it held before us.
    const auto now = get_at_path(*document, field.path);
    const bool unchanged = now ? json_equal(*now, field.before) : field.before.is_null();
    if (!unchanged) kept.push_back(kept_change_text(file.path, field.path));
  }
  if (file.format == ConfigFormat::toml) drop_headers_we_added(*document, file, backup);

  std::string rendered = render_document(*document);
  if (!file.existed && is_empty(*document, rendered)) return PlannedWrite{file.path, current, std::nullopt};
  return PlannedWrite{file.path, current, std::move(rendered)};
}

// The write that restores one file, or none when the file is gone. `moved_to`: where
// the tool reads the file now, when its folder moved (relocated_file).
Expected<std::optional<PlannedWrite>, FileError> restore_file(const fs::path& dir, std::string_view tool,
                                                              const FileRecord& recorded,
                                                              const std::optional<fs::path>& moved_to,
                                                              std::vector<std::string>& kept) {
  // A link re-pointed since our write leads to another file: the one our write went to
  // is restored, and named.
  const std::optional<FileRecord> moved_link = retargeted(recorded);
  const FileRecord& file = moved_link ? *moved_link : recorded;

  auto current = read_text_file(file.path);
  if (!current) return Unexpected(current.error());
  if (!current->has_value()) {
    if (auto missing = check_missing(recorded, file.path); !missing) return Unexpected(missing.error());
    // Not deleted but moved along with its folder: our values and the key went with it.
    if (moved_to) return restore_file(dir, tool, at_new_place(recorded, *moved_to), std::nullopt, kept);
    return std::optional<PlannedWrite>();
  }
  const std::string& bytes = **current;

  // What we last wrote, or what the run before wrote when the last stopped ahead of its write.
  if (const std::string print = sha256_hex(bytes); print == file.after || print == file.earlier_after) {
    std::optional<std::string> backup;
    if (file.backup) {
      auto read = read_backup(dir, tool, *file.backup);
      if (!read) return Unexpected(read.error());
      backup = std::move(*read);
    }
    if (backup) return std::optional<PlannedWrite>(PlannedWrite{file.path, bytes, std::move(*backup)});
    if (!file.existed) return std::optional<PlannedWrite>(PlannedWrite{file.path, bytes, std::nullopt});
  }
  // An env line is put back as the backup has it, and a TOML table keeps the header
  // lines the backup shows; a backup that cannot be read only means the line is
  // written afresh and a header that holds nothing goes. A record naming a file that
  // is no backup of ours is damaged all the same.
  std::optional<std::string> backup;
  if (file.format != ConfigFormat::json && file.backup) {
    auto read = read_backup(dir, tool, *file.backup);
    if (!read && read.error().kind == FileErrorKind::record) return Unexpected(read.error());
    if (read) backup = std::move(*read);
  }
  auto write = revert_fields(file, bytes, backup, kept);
  if (!write) return Unexpected(write.error());
  return std::optional<PlannedWrite>(std::move(*write));
}

struct RestoredFiles {
  std::optional<Record> record;  // none: the tool had none
  std::vector<std::string> kept;
};

// Puts every file of the record back; the record and the backups are left to the caller.
Expected<RestoredFiles, FileError> restore_files(const fs::path& dir, std::string_view tool,
                                                 const std::vector<ConfigFile>& now) {
  auto record = load_record(dir, tool);
  if (!record) return Unexpected(record.error());
  // A run killed before its record was written can only have left temporary files
  // beside the record and the backups.
  std::vector<fs::path> written = {record_path(dir, tool), backups_dir(dir) / "-"};
  std::vector<std::optional<fs::path>> moved_to;
  if (*record)
    for (const auto& file : (*record)->files) {
      written.push_back(file.path);
      if (file.target) written.push_back(*file.target);
      moved_to.push_back(relocated_file(file, **record, now));
      if (moved_to.back()) written.push_back(*moved_to.back());
    }
  remove_stale_temp_files(written);
  if (!*record) return RestoredFiles{};

  RestoredFiles restored{std::move(*record), {}};
  std::vector<PlannedWrite> writes;
  for (std::size_t i = 0; i < restored.record->files.size(); ++i) {
    auto write = restore_file(dir, tool, restored.record->files[i], moved_to[i], restored.kept);
    if (!write) return Unexpected(write.error());
    if (*write) writes.push_back(std::move(**write));
  }
  if (auto done = write_planned_files(writes); !done) return Unexpected(done.error());
  remove_created_folders(*restored.record);
  return restored;
}

}  // namespace

Expected<std::vector<std::string>, FileError> restore_tool_files(const fs::path& dir, std::string_view tool,
                                                                 const std::vector<ConfigFile>& now) {
  auto restored = restore_files(dir, tool, now);
  if (!restored) return Unexpected(restored.error());
  if (restored->record) delete_backups(dir, *restored->record);
  delete_unnamed_backups(dir, tool);
  return std::move(restored->kept);
}

Expected<void, FileError> restore_moved_files(const fs::path& dir, std::string_view tool) {
  auto restored = restore_files(dir, tool, {});
  if (!restored) return Unexpected(restored.error());
  std::error_code ignored;
  fs::remove(record_path(dir, tool), ignored);
  return {};
}

void delete_backups(const fs::path& dir, const Record& record) {
  for (const auto& file : record.files)
    if (file.backup) remove_backup(dir, record.tool, *file.backup);
  std::error_code ignored;
  fs::remove(record_path(dir, record.tool), ignored);
}

}  // namespace vc

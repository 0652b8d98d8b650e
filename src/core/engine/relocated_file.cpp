#include "core/engine/relocated_file.hpp"

#include <algorithm>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/engine/read_text_file.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {

namespace fs = std::filesystem;

namespace {

bool named_by(const Record& record, const fs::path& path) {
  return std::any_of(record.files.begin(), record.files.end(), [&](const FileRecord& f) { return f.path == path; });
}

// The file holds what we last wrote, or some key we set there, whatever its value now:
// a value of ours the user changed in the moved file is theirs, and reported as such.
bool holds_ours(const FileRecord& recorded, const fs::path& path) {
  auto read = read_text_file(path);
  if (!read || !*read) return false;
  if (const std::string print = sha256_hex(**read); print == recorded.after || print == recorded.earlier_after) return true;
  auto document = parse_document(recorded.format, **read);
  if (!document) return false;
  return std::any_of(recorded.fields.begin(), recorded.fields.end(), [&](const Field& field) {
    return field.ours && get_at_path(*document, field.path).has_value();
  });
}

}  // namespace

std::optional<fs::path> relocated_file(const FileRecord& recorded, const Record& record,
                                       const std::vector<ConfigFile>& now) {
  std::optional<fs::path> found;
  for (const auto& file : now) {
    if (file.format != recorded.format || file.path.filename() != recorded.path.filename()) continue;
    if (named_by(record, file.path) || !holds_ours(recorded, file.path)) continue;
    if (found) return std::nullopt;
    found = file.path;
  }
  return found;
}

FileRecord at_new_place(const FileRecord& recorded, const fs::path& path) {
  FileRecord moved = recorded;
  moved.path = path;
  moved.target.reset();
  moved.created_folders.clear();
  return moved;
}

}  // namespace vc

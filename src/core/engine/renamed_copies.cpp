#include "core/engine/renamed_copies.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/doc/document_paths.hpp"
#include "core/engine/our_entries.hpp"

namespace vc {
namespace {

bool named_by_a_field(const FileRecord& file, const KeyPath& path) {
  return std::any_of(file.fields.begin(), file.fields.end(), [&](const Field& f) { return f.path == path; });
}

// Every member of ours is in the value, each exactly as we wrote it; all but its
// "name", a label a copy is given anew.
bool holds_all_of(const Json& value, const Json& ours) {
  const auto entries = entry_fingerprints(value);
  if (!entries || !entries->is_object()) return false;
  std::size_t compared = 0;
  for (auto it = ours.begin(); it != ours.end(); ++it) {
    if (it.key() == "name") continue;
    if (!entries->contains(it.key()) || (*entries)[it.key()] != it.value()) return false;
    ++compared;
  }
  return compared > 0;
}

}  // namespace

void remove_renamed_copies(Document& document, const FileRecord& file) {
  for (const auto& field : file.fields) {
    if (field.path.size() < 2 || !field.ours || !field.ours_entries || !field.ours_entries->is_object() ||
        field.ours_entries->empty())
      continue;
    const KeyPath parent(field.path.begin(), field.path.end() - 1);
    const auto siblings = get_at_path(document, parent);
    if (!siblings || !siblings->is_object()) continue;
    std::vector<KeyPath> copies;
    for (auto it = siblings->begin(); it != siblings->end(); ++it) {
      KeyPath path = parent;
      path.push_back(it.key());
      if (!named_by_a_field(file, path) && holds_all_of(it.value(), *field.ours_entries)) copies.push_back(std::move(path));
    }
    for (const auto& path : copies) remove_at_path(document, path);
  }
}

}  // namespace vc

#include "core/engine/our_entries.hpp"

#include <map>
#include <string>

#include "core/doc/document_paths.hpp"
#include "core/engine/fingerprint.hpp"

namespace vc {
namespace {

// The entries of any value: what entry_fingerprints gives, or the fingerprint of a
// value that is neither object nor array.
Json entries_of(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = entries_of(it.value());
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(fingerprint(element));
    return out;
  }
  return fingerprint(value);
}

// How many times each fingerprint is still to be matched.
using Counts = std::map<std::string, std::size_t>;

bool take(Counts& counts, const std::string& print) {
  auto it = counts.find(print);
  if (it == counts.end() || it->second == 0) return false;
  --it->second;
  return true;
}

KeyPath child(const KeyPath& path, const std::string& key) {
  KeyPath out = path;
  out.push_back(key);
  return out;
}

// `before` null: the key was absent before our write.
Expected<void, DocError> put_back(Document& document, const KeyPath& path, const Json* before) {
  if (!before) {
    remove_at_path(document, path);
    return {};
  }
  return set_at_path(document, path, *before);
}

Expected<void, DocError> revert_value(Document& document, const KeyPath& path, const Json* before, const Json& ours);

// Our members go back to what they were one by one; members of the object before that
// our write replaced return unless someone has set them again since.
Expected<void, DocError> revert_members(Document& document, const KeyPath& path, const Json* before,
                                        const Json& current, const Json& ours) {
  const Json* old = before && before->is_object() ? before : nullptr;
  for (auto it = ours.begin(); it != ours.end(); ++it) {
    if (!current.contains(it.key())) continue;  // removed since: stays removed
    const Json* was = old && old->contains(it.key()) ? &(*old)[it.key()] : nullptr;
    if (auto r = revert_value(document, child(path, it.key()), was, it.value()); !r) return r;
  }
  if (old)
    for (auto it = old->begin(); it != old->end(); ++it)
      if (!ours.contains(it.key()) && !current.contains(it.key()))
        if (auto r = set_at_path(document, child(path, it.key()), it.value()); !r) return r;
  // Nothing of anyone's left in it: the object goes back to what the key held.
  if (const auto now = get_at_path(document, path); now && now->is_object() && now->empty() && !old)
    return put_back(document, path, before);
  return {};
}

// Elements are matched by fingerprint, as many times as we wrote each. The elements we
// added go; elements of the list before that our write dropped come back at the end;
// everything else keeps its place.
Expected<void, DocError> revert_elements(Document& document, const KeyPath& path, const Json* before,
                                         const Json& current, const Json& ours) {
  const Json* old = before && before->is_array() ? before : nullptr;
  Counts dropped, added;
  if (old)
    for (const auto& element : *old) ++dropped[fingerprint(element)];
  for (const auto& print : ours)
    if (!take(dropped, print.get<std::string>())) ++added[print.get<std::string>()];

  Json result = Json::array();
  for (const auto& element : current)
    if (!take(added, fingerprint(element))) result.push_back(element);
  if (old)
    for (const auto& element : *old)
      if (take(dropped, fingerprint(element))) result.push_back(element);

  if (result.empty() && !old) return put_back(document, path, before);
  return set_at_path(document, path, result);
}

Expected<void, DocError> revert_value(Document& document, const KeyPath& path, const Json* before, const Json& ours) {
  const auto current = get_at_path(document, path);
  if (!current) return {};
  if (entries_of(*current) == ours) return put_back(document, path, before);
  if (ours.is_object() && current->is_object()) return revert_members(document, path, before, *current, ours);
  if (ours.is_array() && current->is_array()) return revert_elements(document, path, before, *current, ours);
  return {};  // replaced by something else since: theirs
}

// Only for a value of the kind we wrote; a field without entries, or whose value is
// gone or replaced whole, is left to the rules for single values.
bool applies(const Document& document, const Field& field) {
  if (!field.ours_entries) return false;
  const auto current = get_at_path(document, field.path);
  if (!current) return false;
  return (field.ours_entries->is_object() && current->is_object()) ||
         (field.ours_entries->is_array() && current->is_array());
}

}  // namespace

std::optional<Json> entry_fingerprints(const Json& value) {
  if (!value.is_object() && !value.is_array()) return std::nullopt;
  return entries_of(value);
}

Expected<void, DocError> revert_our_entries(Document& document, const Field& field) {
  if (!applies(document, field)) return {};
  // A null before reads as absent, as everywhere in a record.
  return revert_value(document, field.path, field.before.is_null() ? nullptr : &field.before, *field.ours_entries);
}

std::optional<Json> value_without_our_entries(const Document& document, const Field& field) {
  if (!applies(document, field)) return std::nullopt;
  // Documents of some formats cannot be copied; a parse of the rendered text is the same document.
  auto scratch = parse_document(document.format(), render_document(document));
  if (!scratch) return std::nullopt;
  if (!revert_our_entries(*scratch, field)) return std::nullopt;
  return get_at_path(*scratch, field.path).value_or(Json(nullptr));
}

}  // namespace vc

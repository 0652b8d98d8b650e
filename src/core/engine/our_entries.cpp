#include "core/engine/our_entries.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
    for (const auto& element : value)
      out.push_back(element.is_object() ? entries_of(element) : Json(fingerprint(element)));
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

// Elements of a list are matched by one print each. Records of earlier builds hold the
// fingerprint of every element; later ones take an object element apart by member,
// and its print is then the fingerprint of those member entries.
struct ElementPrints {
  bool by_member = false;

  explicit ElementPrints(const Json& ours)
      : by_member(std::any_of(ours.begin(), ours.end(), [](const Json& entry) { return entry.is_object(); })) {}
  std::string of(const Json& element) const {
    return by_member && element.is_object() ? fingerprint(entries_of(element)) : fingerprint(element);
  }
  static std::string of_recorded(const Json& entry) {
    return entry.is_string() ? entry.get<std::string>() : fingerprint(entry);
  }
};

// An entry of a list is the one its "id" names, as the plans replace every entry that
// holds one of our ids: a renamed or copied entry of ours still holds the key and our
// address. The fingerprints of the ids of the recorded entries (those taken apart by
// member).
std::set<std::string> ids_of(const std::vector<const Json*>& entries) {
  std::set<std::string> ids;
  for (const Json* entry : entries) {
    if (!entry->is_object()) continue;
    if (const auto id = entry->find("id"); id != entry->end() && id->is_string()) ids.insert(id->get<std::string>());
  }
  return ids;
}

bool has_id_of(const Json& element, const std::set<std::string>& ids) {
  if (!element.is_object()) return false;
  const auto id = element.find("id");
  return id != element.end() && id->is_string() && ids.contains(fingerprint(*id));
}

// An element of the list being rebuilt, with its position in the list before our
// write when it is one of that list's.
struct Placed {
  Json value;
  std::optional<std::size_t> from_old;
};

// Puts an element of the old list back right after the nearest element before it in
// that list that is there, or first when none is.
void put_in_its_place(std::vector<Placed>& list, Json element, std::size_t old_position) {
  std::size_t at = 0;
  std::optional<std::size_t> nearest;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const auto& from = list[k].from_old;
    if (from && *from < old_position && (!nearest || *from > *nearest)) {
      nearest = from;
      at = k + 1;
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Placed{std::move(element), old_position});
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

// Elements are matched by print, as many times as we wrote each. The elements we added
// go, and so does any other entry that holds the id of one we added (ours, edited or
// copied since). Elements of the list before that our write dropped come back in their
// place. Everything else keeps its place.
Expected<void, DocError> revert_elements(Document& document, const KeyPath& path, const Json* before,
                                         const Json& current, const Json& ours) {
  const Json* old = before && before->is_array() ? before : nullptr;
  const ElementPrints prints(ours);
  std::vector<std::string> old_prints;
  Counts in_old;
  if (old)
    for (const auto& element : *old) ++in_old[old_prints.emplace_back(prints.of(element))];
  // Our write kept the elements of the old list that are among ours and dropped the rest.
  Counts kept_by_us, added;
  std::vector<const Json*> added_entries;
  for (const auto& entry : ours) {
    const std::string print = ElementPrints::of_recorded(entry);
    if (take(in_old, print)) {
      ++kept_by_us[print];
    } else {
      ++added[print];
      added_entries.push_back(&entry);
    }
  }
  std::vector<bool> dropped(old_prints.size());
  std::map<std::string, std::vector<std::size_t>> at_old;  // print -> its positions in the old list, last first
  for (std::size_t i = old_prints.size(); i-- > 0;) at_old[old_prints[i]].push_back(i);
  for (std::size_t i = 0; i < old_prints.size(); ++i) dropped[i] = !take(kept_by_us, old_prints[i]);
  const std::set<std::string> our_ids = ids_of(added_entries);

  std::vector<Placed> result;
  std::vector<bool> there(old_prints.size());
  for (const auto& element : current) {
    const std::string print = prints.of(element);
    if (take(added, print)) continue;
    // One of the old list's (kept by our write, or put back since by the user).
    if (auto it = at_old.find(print); it != at_old.end() && !it->second.empty()) {
      const std::size_t i = it->second.back();
      it->second.pop_back();
      there[i] = true;
      result.push_back({element, i});
      continue;
    }
    if (has_id_of(element, our_ids)) continue;
    result.push_back({element, std::nullopt});
  }
  for (std::size_t i = 0; i < old_prints.size(); ++i)
    if (dropped[i] && !there[i]) put_in_its_place(result, (*old)[i], i);

  if (result.empty() && !old) return put_back(document, path, before);
  Json list = Json::array();
  for (auto& placed : result) list.push_back(std::move(placed.value));
  return set_at_path(document, path, list);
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

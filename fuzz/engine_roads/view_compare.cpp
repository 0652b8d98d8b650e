/*
 * Holds a file's bytes against the view of what the user expects and returns the first difference,
 * or none. The bytes are parsed in the view's format and the two values walked together, with the
 * view's path lists deciding at each place whether a difference is ignored, read loosely or
 * tagged. Only when the values agree are the exact bytes and then the user's comments looked at,
 * so a mismatch in values hides one in bytes.
 */
#include "engine_roads/view_compare.hpp"

#include <algorithm>

#include "core/doc/json_equality.hpp"
#include "engine_roads/file_values.hpp"

namespace vc::roads {

namespace {

// Matches the very path, unlike within_any, which also takes in what lies below a listed path.
bool listed(const std::vector<ValuePath>& list, const ValuePath& path) {
  return std::any_of(list.begin(), list.end(), [&](const ValuePath& p) { return p == path; });
}

bool within_any(const std::vector<ValuePath>& list, const ValuePath& path) {
  return std::any_of(list.begin(), list.end(), [&](const ValuePath& p) { return path_within(path, p); });
}

// An object with nothing in it reads as no value at all: a parent the application made
// and took away again, or left, says nothing either way.
bool nothing(const Json* v) { return !v || (v->is_object() && v->empty()); }

std::string shown(const Json* v) {
  if (!v) return "(none)";
  std::string s = v->dump();
  return s.size() > 160 ? s.substr(0, 160) + "…" : s;
}

bool contains(const Json& list, const Json& element) {
  return std::any_of(list.begin(), list.end(), [&](const Json& e) { return json_equal(e, element); });
}

// Order is ignored but repeats count: each element of b can be matched once. For [1,1,2] and
// [1,2,2] the second 1 finds its only partner used, so the lists differ.
bool same_elements(const Json& a, const Json& b) {
  if (a.size() != b.size()) return false;
  std::vector<bool> used(b.size(), false);
  for (const auto& e : a) {
    bool found = false;
    for (std::size_t i = 0; i < b.size() && !found; ++i)
      if (!used[i] && json_equal(e, b[i])) used[i] = found = true;
    if (!found) return false;
  }
  return true;
}

class Comparer {
 public:
  explicit Comparer(const FileView& view) : view_(view) {}

  std::optional<Mismatch> compare(const Json* actual, const Json* expected, const ValuePath& at) {
    static const Json kEmpty = Json::object();
    // Open is tested first, so it wins over loose and ends the walk for everything below this
    // path.
    if (listed(view_.open, at)) return std::nullopt;
    if (nothing(actual) && nothing(expected)) return std::nullopt;
    // A missing side facing an object is read as an empty object, so the walk goes on into the
    // members. That way open and loose paths deeper down still apply, and a mismatch names the
    // member itself instead of its parent.
    if (!expected && actual && actual->is_object() && !listed(view_.loose, at)) expected = &kEmpty;
    if (!actual && expected && expected->is_object() && !listed(view_.loose, at)) actual = &kEmpty;
    if (listed(view_.loose, at)) return loose(actual, expected, at);
    if (actual && expected && actual->is_object() && expected->is_object()) {
      for (auto it = expected->begin(); it != expected->end(); ++it)
        if (auto m = compare(find_member(*actual, it.key()), &it.value(), child(at, it.key()))) return m;
      // The first loop covered the members both sides have; this one takes those found in the file
      // alone.
      for (auto it = actual->begin(); it != actual->end(); ++it)
        if (!expected->contains(it.key()))
          if (auto m = compare(&it.value(), nullptr, child(at, it.key()))) return m;
      return std::nullopt;
    }
    if (actual && expected && json_equal(*actual, *expected)) return std::nullopt;
    Mismatch m{"at " + (at.empty() ? std::string("the root") : path_text(at)) + " the file holds " + shown(actual) +
                   ", the user expects " + shown(expected),
               {}};
    // Same elements in another order pass under an unordered path; elsewhere they are still a
    // mismatch, tagged as order.
    if (actual && expected && actual->is_array() && expected->is_array() && same_elements(*actual, *expected)) {
      if (within_any(view_.unordered, at)) return std::nullopt;
      m.tags.insert("order");
    }
    // This tag excuses nothing; it only marks where the difference lies.
    if (within_any(view_.follow_ours, at)) m.tags.insert("follow-ours");
    return m;
  }

 private:
  static const Json* find_member(const Json& object, const std::string& name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
  }
  static ValuePath child(ValuePath at, const std::string& name) {
    at.emplace_back(name);
    return at;
  }

  // A whole value of ours that the user edited: what is theirs must be there; entries
  // of ours, edited or not, may be left (the key and address in them are another check's).
  std::optional<Mismatch> loose(const Json* actual, const Json* expected, const ValuePath& at) {
    Mismatch m{"at " + path_text(at) + " the file holds " + shown(actual) + ", which lacks the user's " + shown(expected),
               {"edited-ours"}};
    if (nothing(expected)) return std::nullopt;
    if (!actual) return m;
    if (expected->is_array() && actual->is_array()) {
      // Extra elements, order and repeat counts are not looked at: an expected [1,1] is met by
      // [2,1].
      for (const auto& e : *expected)
        if (!contains(*actual, e)) return m;
      return std::nullopt;
    }
    if (expected->is_object() && actual->is_object()) {
      // Members are compared whole, one level down, so an extra entry inside a nested object is a
      // mismatch while an extra member here is not.
      for (auto it = expected->begin(); it != expected->end(); ++it) {
        const Json* a = find_member(*actual, it.key());
        if (!a || !json_equal(*a, it.value())) return m;
      }
      return std::nullopt;
    }
    return json_equal(*actual, *expected) ? std::nullopt : std::optional<Mismatch>(m);
  }

  // Held by reference, so the view must outlive the comparer.
  const FileView& view_;
};

}  // namespace

std::optional<Mismatch> compare_view(const FileView& view, const std::optional<std::string>& bytes) {
  std::optional<Json> actual;
  if (bytes) {
    auto read = read_value(view.format, *bytes);
    if (!read) return Mismatch{"the file " + read.error(), {}};
    actual = std::move(*read);
  }
  const Json* expected = view.value ? &*view.value : nullptr;
  if (auto m = Comparer(view).compare(actual ? &*actual : nullptr, expected, {})) return m;
  // There are two layers of optional: an empty outer one means the bytes are not known and nothing
  // is checked, an empty inner one means the user had no file.
  if (view.exact && *view.exact != bytes) {
    if (!bytes) return Mismatch{"the file is gone; the user expects their own bytes back", {}};
    if (!*view.exact) return Mismatch{"the file is there; the user had none", {}};
    return Mismatch{"the file holds the user's values but not their bytes", {"bytes"}};
  }
  // A mark counts as kept wherever its text stands in the file; its position is not compared.
  for (const auto& mark : view.marks)
    if (!bytes || bytes->find(mark.text) == std::string::npos)
      return Mismatch{"the user's comment \"" + mark.text + "\" is gone", {"comment"}};
  return std::nullopt;
}

}  // namespace vc::roads

// Key paths over the JSON-with-comments tree: object members by name, the last of a
// repeated name, as a JSON reader would see them.
#include <utility>

#include "core/doc/format_paths.hpp"
#include "core/doc/jsonc_json.hpp"

namespace vc::doc_detail {
namespace {

// The object holding the path's last member, or no_node when the walk stops early.
jsonc::Id parent_object(const jsonc::Tree& tree, const KeyPath& path) {
  jsonc::Id at = tree.root();
  if (tree.kind(at) != jsonc::Kind::object) return jsonc::no_node;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    at = tree.find_member(at, path[i]);
    if (at == jsonc::no_node || tree.kind(at) != jsonc::Kind::object) return jsonc::no_node;
  }
  return at;
}

// The member at the path, or no_node.
jsonc::Id json_member(const jsonc::Tree& tree, const KeyPath& path) {
  if (path.empty()) return jsonc::no_node;
  const jsonc::Id object = parent_object(tree, path);
  return object == jsonc::no_node ? jsonc::no_node : tree.find_member(object, path.back());
}

}  // namespace

bool json_has(const jsonc::Tree& tree, const KeyPath& path) { return json_member(tree, path) != jsonc::no_node; }

std::optional<Json> json_get(const jsonc::Tree& tree, const KeyPath& path) {
  const jsonc::Id member = json_member(tree, path);
  if (member == jsonc::no_node) return std::nullopt;
  return jsonc::to_json(tree, member);
}

Expected<void, DocError> json_set(jsonc::Tree& tree, const KeyPath& path, const Json& value) {
  jsonc::Id at = tree.root();
  if (tree.kind(at) != jsonc::Kind::object) return Unexpected(DocError::root());
  // Walk the parents that exist; a non-object among them blocks the edit before
  // anything is written.
  std::size_t i = 0;
  for (; i + 1 < path.size(); ++i) {
    const jsonc::Id next = tree.find_member(at, path[i]);
    if (next == jsonc::no_node) break;
    if (tree.kind(next) != jsonc::Kind::object) return Unexpected(DocError::blocked(path[i]));
    at = next;
  }
  // Creating parents and then failing on the value (editor limits) must not leave the
  // parents behind: keep the tree to put back. Only paths with missing parents need it.
  std::optional<jsonc::Tree> before;
  if (i + 1 < path.size()) before = tree;
  auto fail = [&]() -> Expected<void, DocError> {
    if (before) tree = std::move(*before);
    return Unexpected(DocError::blocked(path.back()));
  };
  for (; i + 1 < path.size(); ++i) {
    auto made = jsonc::append_member(tree, at, path[i], Json::object());
    if (!made) return fail();
    at = *made;
  }
  if (!jsonc::set_member(tree, at, path.back(), json_to_jsonc(value))) return fail();
  return {};
}

void json_remove(jsonc::Tree& tree, const KeyPath& path) {
  if (path.empty()) return;
  const jsonc::Id object = parent_object(tree, path);
  if (object == jsonc::no_node) return;
  jsonc::remove_member(tree, object, path.back());
}

}  // namespace vc::doc_detail

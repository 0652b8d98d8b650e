// Path-level reads and edits over the editor, the way configuration documents use it:
// walk object members by name, create missing parents as empty objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/jsonc/jsonc.hpp"

namespace vc::jsonc::test {

using Path = std::vector<std::string>;

inline Id find_path(const Tree& tree, const Path& path) {
  Id at = tree.root();
  for (const std::string& seg : path) {
    if (tree.kind(at) != Kind::object) return no_node;
    at = tree.find_member(at, seg);
    if (at == no_node) return no_node;
  }
  return at;
}

inline std::optional<Json> get_path(const Tree& tree, const Path& path) {
  const Id id = find_path(tree, path);
  if (id == no_node) return std::nullopt;
  return to_json(tree, id);
}

// Returns false when a segment on the way holds something other than an object.
inline bool set_path(Tree& tree, const Path& path, const Json& value) {
  Id at = tree.root();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (tree.kind(at) != Kind::object) return false;
    const Id next = tree.find_member(at, path[i]);
    if (next == no_node) {
      auto made = append_member(tree, at, path[i], Json::object());
      EXPECT_TRUE(made);
      at = *made;
    } else {
      at = next;
    }
  }
  if (tree.kind(at) != Kind::object) return false;
  auto set = set_member(tree, at, path.back(), value);
  EXPECT_TRUE(set);
  return bool(set);
}

inline bool remove_path(Tree& tree, const Path& path) {
  Path parent(path.begin(), path.end() - 1);
  const Id at = find_path(tree, parent);
  if (at == no_node || tree.kind(at) != Kind::object) return false;
  return remove_member(tree, at, path.back());
}

inline Tree must_parse(const std::string& text, const ParseOptions& options = {}) {
  auto tree = parse(text, options);
  if (!tree) {
    ADD_FAILURE() << "parse failed at " << tree.error().offset << ": " << tree.error().message
                  << "\n" << text;
    return std::move(*parse("{}"));
  }
  return std::move(*tree);
}

}  // namespace vc::jsonc::test

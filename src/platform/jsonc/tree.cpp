// Reading a tree: values in document order, each subtree contiguous.
#include "platform/jsonc/conversion.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace vc::jsonc {

std::string_view Tree::raw(Id id) const {
  const Node& nd = nodes_[id];
  return std::string_view(text_).substr(nd.begin, nd.end - nd.begin);
}

std::string_view Tree::raw_key(Id id) const {
  const Node& nd = nodes_[id];
  if (nd.key == no_node) return {};
  return std::string_view(text_).substr(nd.key, nd.key_end - nd.key);
}

Id Tree::first_child(Id id) const { return nodes_[id].span > 1 ? id + 1 : no_node; }

Id Tree::next_sibling(Id id) const {
  const Id p = nodes_[id].parent;
  if (p == no_node) return no_node;
  const Id next = id + nodes_[id].span;
  return next < p + nodes_[p].span ? next : no_node;
}

std::size_t Tree::child_count(Id id) const {
  std::size_t n = 0;
  for (Id c = first_child(id); c != no_node; c = next_sibling(c)) ++n;
  return n;
}

std::uint32_t Tree::depth(Id id) const {
  std::uint32_t d = 0;
  for (Id p = nodes_[id].parent; p != no_node; p = nodes_[p].parent) ++d;
  return d;
}

Id Tree::find_member(Id object, std::string_view name) const {
  if (nodes_[object].kind != Kind::object) return no_node;
  Id found = no_node;
  for (Id c = first_child(object); c != no_node; c = next_sibling(c)) {
    const std::string_view key = raw_key(c);
    if (detail::body_equals(key.substr(1, key.size() - 2), name)) found = c;
  }
  return found;
}

std::string member_name(const Tree& tree, Id member) {
  const std::string_view key = tree.raw_key(member);
  std::string name;
  if (!key.empty()) detail::decode_string_body(key.substr(1, key.size() - 2), name);
  return name;
}

}  // namespace vc::jsonc

// The inside of an Item handle, for the document's own code.
#pragma once

#include "platform/toml/model.hpp"
#include "platform/toml/toml.hpp"

namespace vc::toml {

struct ItemAccess {
  static Item make(const detail::Model* m, std::uint32_t node, std::uint32_t value) { return Item(m, node, value); }
  // The item of a keyed node (or an element of an array of tables).
  static Item keyed(const detail::Model* m, std::uint32_t node);
  // The table whose keys the item holds, or npos.
  static std::uint32_t keys_of(const Item& it);
  static const detail::Model* model(const Item& it) { return it.m_; }
  static std::uint32_t node(const Item& it) { return it.node_; }
  static std::uint32_t value(const Item& it) { return it.value_; }
};

}  // namespace vc::toml

#include "platform/toml/item_access.hpp"
#include "platform/toml/model.hpp"
#include "platform/toml/syntax.hpp"
#include "platform/toml/toml.hpp"
#include "platform/toml/tree.hpp"

namespace vc::toml {

using detail::npos;

Item ItemAccess::keyed(const detail::Model* m, std::uint32_t node) {
  const bool is_value = m->nodes[node].kind == detail::NodeKind::value;
  return Item(m, node, is_value ? detail::value_of(*m, node) : npos);
}

std::uint32_t ItemAccess::keys_of(const Item& it) {
  if (it.value_ != npos) {
    const detail::Value& v = it.m_->values[it.value_];
    return v.kind == detail::ValueKind::inline_table ? v.aux : npos;
  }
  if (it.node_ == npos) return it.m_->root;
  const detail::Node& n = it.m_->nodes[it.node_];
  return n.kind == detail::NodeKind::table ? n.ref : npos;
}

Kind Item::kind() const {
  if (value_ != npos) {
    switch (m_->values[value_].kind) {
      case detail::ValueKind::string: return Kind::string;
      case detail::ValueKind::integer: return Kind::integer;
      case detail::ValueKind::floating: return Kind::floating;
      case detail::ValueKind::boolean: return Kind::boolean;
      case detail::ValueKind::offset_datetime: return Kind::offset_datetime;
      case detail::ValueKind::local_datetime: return Kind::local_datetime;
      case detail::ValueKind::local_date: return Kind::local_date;
      case detail::ValueKind::local_time: return Kind::local_time;
      case detail::ValueKind::array: return Kind::array;
      case detail::ValueKind::inline_table: return Kind::inline_table;
    }
  }
  if (node_ != npos && m_->nodes[node_].kind == detail::NodeKind::array_of_tables) return Kind::array_of_tables;
  return Kind::table;
}

bool Item::is_table() const { return ItemAccess::keys_of(*this) != npos; }

bool Item::is_value() const { return value_ != npos; }

std::optional<Item> Item::get(std::string_view key) const {
  const std::uint32_t table = ItemAccess::keys_of(*this);
  if (table == npos) return std::nullopt;
  const std::uint32_t node = find_child(*m_, table, key);
  if (node == npos) return std::nullopt;
  return ItemAccess::keyed(m_, node);
}

std::vector<std::pair<std::string_view, Item>> Item::entries() const {
  std::vector<std::pair<std::string_view, Item>> out;
  const std::uint32_t table = ItemAccess::keys_of(*this);
  if (table == npos) return out;
  for (std::uint32_t n = m_->tables[table].first; n != npos; n = m_->nodes[n].next)
    out.emplace_back(m_->key(n), ItemAccess::keyed(m_, n));
  return out;
}

std::vector<Item> Item::elements() const {
  std::vector<Item> out;
  if (value_ != npos) {
    const detail::Value& v = m_->values[value_];
    if (v.kind != detail::ValueKind::array) return out;
    const detail::ArrayInfo a = m_->arrays[v.aux];
    out.reserve(a.count);
    for (std::uint32_t k = 0; k < a.count; ++k) out.push_back(Item(m_, npos, a.first + k));
    return out;
  }
  if (node_ == npos || m_->nodes[node_].kind != detail::NodeKind::array_of_tables) return out;
  const detail::Table& list = m_->tables[m_->nodes[node_].ref];
  for (std::uint32_t n = list.first; n != npos; n = m_->nodes[n].next) out.push_back(Item(m_, n, npos));
  return out;
}

bool Item::has_header() const {
  if (value_ != npos || node_ == npos || m_->nodes[node_].kind != detail::NodeKind::table) return false;
  return m_->tables[m_->nodes[node_].ref].kind == detail::TableKind::header;
}

std::string_view Item::raw() const {
  if (value_ == npos) return {};
  return m_->text(m_->values[value_].raw);
}

std::optional<std::string> Item::string() const {
  if (kind() != Kind::string) return std::nullopt;
  return detail::decode_string(raw());
}

std::optional<std::int64_t> Item::integer() const {
  if (kind() != Kind::integer) return std::nullopt;
  return detail::read_integer(raw());
}

std::optional<double> Item::floating() const {
  if (kind() != Kind::floating) return std::nullopt;
  return detail::read_float(raw());
}

std::optional<bool> Item::boolean() const {
  if (kind() != Kind::boolean) return std::nullopt;
  return raw() == "true";
}

}  // namespace vc::toml

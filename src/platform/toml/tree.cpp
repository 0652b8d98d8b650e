#include "platform/toml/tree.hpp"

namespace vc::toml::detail {

std::uint32_t new_table(Model& m, TableKind kind, std::uint32_t node) {
  Table t;
  t.kind = kind;
  t.node = node;
  m.tables.push_back(t);
  return m.tables.size() - 1;
}

std::uint32_t find_child(const Model& m, std::uint32_t table, std::string_view key) {
  const Table& t = m.tables[table];
  if (t.indexed) return m.index.find(m, table, key);
  for (std::uint32_t n = t.first; n != npos; n = m.nodes[n].next)
    if (m.text(m.nodes[n].key) == key) return n;
  return npos;
}

std::uint32_t add_child(Model& m, std::uint32_t table, Span key, NodeKind kind, std::uint32_t ref, bool keyed) {
  Node n;
  n.key = key;
  n.parent = table;
  n.kind = kind;
  n.ref = ref;
  Table& t = m.tables[table];
  n.prev = t.last;
  m.nodes.push_back(n);
  const auto id = m.nodes.size() - 1;
  if (t.last != npos) m.nodes[t.last].next = id;
  else t.first = id;
  t.last = id;
  ++t.count;
  if (keyed && t.indexed) {
    m.index.insert(m, id);
  } else if (keyed && t.count > kScanLimit) {
    t.indexed = true;
    for (std::uint32_t c = t.first; c != npos; c = m.nodes[c].next) m.index.insert(m, c);
  }
  return id;
}

void unlink_child(Model& m, std::uint32_t node) {
  Node& n = m.nodes[node];
  Table& t = m.tables[n.parent];
  if (t.indexed) m.index.erase(m, node);
  --t.count;
  if (n.prev != npos) m.nodes[n.prev].next = n.next;
  else t.first = n.next;
  if (n.next != npos) m.nodes[n.next].prev = n.prev;
  else t.last = n.prev;
  n.prev = n.next = npos;
}

std::uint32_t value_of(const Model& m, std::uint32_t node) {
  const Node& n = m.nodes[node];
  if (n.kind != NodeKind::value) return npos;
  return m.pieces[n.ref].value;
}

std::uint32_t table_of(const Model& m, std::uint32_t node) {
  const Node& n = m.nodes[node];
  if (n.kind == NodeKind::table || n.kind == NodeKind::array_of_tables) return n.ref;
  const Value& v = m.values[m.pieces[n.ref].value];
  return v.kind == ValueKind::inline_table ? v.aux : npos;
}

std::uint32_t parent_table(const Model& m, std::uint32_t table) {
  const std::uint32_t node = m.tables[table].node;
  return node == npos ? npos : m.nodes[node].parent;
}

std::uint32_t inline_value(const Model& m, std::uint32_t table) {
  return value_of(m, m.tables[table].node);
}

void note_section(Model& m, std::uint32_t table, std::uint32_t piece) {
  for (std::uint32_t a = table; a != npos; a = parent_table(m, a)) {
    Table& t = m.tables[a];
    if (t.first_section == npos) t.first_section = piece;
    t.last_section = piece;
  }
}

}  // namespace vc::toml::detail

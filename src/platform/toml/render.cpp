#include "platform/toml/render.hpp"

namespace vc::toml::detail {

void render_value(const Model& m, std::uint32_t value, std::string& out) {
  const Value& v = m.values[value];
  if (v.kind != ValueKind::inline_table || !v.dirty) {
    out += m.text(v.raw);
    return;
  }
  const std::uint32_t first = m.tables[v.aux].first_member;
  out += '{';
  for (std::uint32_t p = first; p != npos; p = m.pieces[p].next) {
    if (p != first) out += ',';
    render_piece(m, p, out);
  }
  out += '}';
}

void render_piece(const Model& m, std::uint32_t piece, std::string& out) {
  const Piece& p = m.pieces[piece];
  out += m.text(p.text);
  if (p.kind == PieceKind::key_value || p.kind == PieceKind::member) {
    render_value(m, p.value, out);
    out += m.text(p.tail);
  }
}

std::string render_model(const Model& m) {
  std::string out;
  out.reserve(m.src.size() + m.added.size());
  out += m.text(m.bom);
  for (std::uint32_t p = m.first_line; p != npos; p = m.pieces[p].next) render_piece(m, p, out);
  return out;
}

}  // namespace vc::toml::detail

#include "platform/toml/render.hpp"

#include "platform/base/fatal.hpp"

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

namespace {

// Goes through the spans in the order render_model writes them, knowing where each
// starts in the rendered text.
class LineEndChanger {
 public:
  LineEndChanger(Model& m, const std::vector<LineEndChange>& changes) : m_(m), changes_(changes) {}

  void run() {
    at_ = m_.text(m_.bom).size();
    for (std::uint32_t p = m_.first_line; p != npos; p = m_.pieces[p].next) piece(p);
    VC_ASSERT(next_ == changes_.size(), "a line break to change lies outside the rendered text");
  }

 private:
  void piece(std::uint32_t id) {
    span(m_.pieces[id].text);
    const PieceKind kind = m_.pieces[id].kind;
    if (kind == PieceKind::key_value || kind == PieceKind::member) {
      value(m_.pieces[id].value);
      span(m_.pieces[id].tail);
    }
  }

  void value(std::uint32_t id) {
    if (m_.values[id].kind != ValueKind::inline_table || !m_.values[id].dirty) {
      span(m_.values[id].raw);
      return;
    }
    const std::uint32_t first = m_.tables[m_.values[id].aux].first_member;
    ++at_;  // '{'
    for (std::uint32_t p = first; p != npos; p = m_.pieces[p].next) {
      if (p != first) ++at_;  // ','
      piece(p);
    }
    ++at_;  // '}'
  }

  void span(Span& s) {
    const std::size_t end = at_ + s.len;
    std::vector<LineEndChange> here;
    for (; next_ < changes_.size() && changes_[next_].lf < end; ++next_) {
      const LineEndChange& c = changes_[next_];
      VC_ASSERT(c.lf > at_ || (c.lf == at_ && c.cr), "a CR and its LF lie in two spans");
      here.push_back({c.lf - at_, c.cr});
    }
    if (!here.empty()) {
      std::string changed = apply_line_end_changes(m_.text(s), here);
      s = m_.add(changed);
    }
    at_ = end;
  }

  Model& m_;
  const std::vector<LineEndChange>& changes_;
  std::size_t next_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

void change_line_ends(Model& m, const std::vector<LineEndChange>& changes) { LineEndChanger(m, changes).run(); }

}  // namespace vc::toml::detail

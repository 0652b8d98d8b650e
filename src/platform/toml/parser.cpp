#include "platform/toml/parser.hpp"

#include "platform/base/line_ends.hpp"
#include "platform/toml/syntax.hpp"
#include "platform/toml/tree.hpp"

namespace vc::toml::detail {
namespace {

bool is_bare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_token(char c) { return is_bare(c) || c == '.' || c == ':' || c == '+'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Parser::Parser(Model& m, std::string_view text, std::size_t pos, std::uint32_t base)
    : m_(m), t_(text), p_(pos), base_(base), section_(m.root) {}

bool Parser::fail(std::string message, std::size_t begin, std::size_t end) {
  begin = std::min(begin, t_.size());
  end = std::min(std::max(begin, end), t_.size());
  if (error_.message.empty()) error_ = ParseError{std::move(message), begin, end};
  return false;
}

Span Parser::span(std::size_t begin, std::size_t end) const {
  return Span{base_ | static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
}

void Parser::skip_ws() {
  while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
}

std::size_t Parser::newline_at(std::size_t i) const {
  if (i < t_.size() && t_[i] == '\n') return 1;
  if (i + 1 < t_.size() && t_[i] == '\r' && t_[i + 1] == '\n') return 2;
  return 0;
}

bool Parser::comment() {
  ++p_;  // '#'
  while (p_ < t_.size()) {
    const unsigned char c = static_cast<unsigned char>(t_[p_]);
    if (c == '\n' || newline_at(p_)) return true;
    if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
      ++p_;
    } else if (c >= 0x80) {
      const std::size_t n = utf8_sequence(t_, p_);
      if (n == 0) return fail("invalid UTF-8", p_, p_ + 1);
      p_ += n;
    } else {
      return fail(c == '\r' ? "a carriage return must be followed by a line feed" : "control characters are not allowed in comments",
                  p_, p_ + 1);
    }
  }
  return true;
}

bool Parser::line_end() {
  skip_ws();
  if (p_ < t_.size() && t_[p_] == '#' && !comment()) return false;
  if (p_ == t_.size()) return true;
  const std::size_t n = newline_at(p_);
  if (n == 0) return fail("expected a line break", p_, p_ + 1);
  p_ += n;
  return true;
}

bool Parser::array_space() {
  while (p_ < t_.size()) {
    const char c = t_[p_];
    if (c == ' ' || c == '\t') {
      ++p_;
    } else if (const std::size_t n = newline_at(p_)) {
      p_ += n;
    } else if (c == '#') {
      if (!comment()) return false;
    } else {
      break;
    }
  }
  return true;
}

bool Parser::simple_key() {
  const std::size_t begin = p_;
  if (p_ < t_.size() && (t_[p_] == '"' || t_[p_] == '\'')) {
    const StringScan s = scan_string(t_, p_);
    if (s.error.message) return fail(s.error.message, s.error.begin, s.error.end);
    if (s.multiline) return fail("a key cannot be a multi-line string", begin, s.end);
    p_ = s.end;
    Span name = s.plain ? span(begin + 1, s.end - 1) : m_.add(decode_string(t_.substr(begin, s.end - begin)));
    parts_.push_back(KeyPart{name, begin, p_});
    return true;
  }
  while (p_ < t_.size() && is_bare(t_[p_])) ++p_;
  if (p_ == begin) {
    if (p_ < t_.size() && static_cast<unsigned char>(t_[p_]) >= 0x80 && utf8_sequence(t_, p_) == 0)
      return fail("invalid UTF-8", p_, p_ + 1);
    return fail("expected a key", p_, p_ + 1);
  }
  parts_.push_back(KeyPart{span(begin, p_), begin, p_});
  return true;
}

bool Parser::key_path() {
  parts_.clear();
  while (true) {
    if (parts_.size() >= kMaxKeyParts) return fail("a key has too many parts", p_, p_ + 1);
    if (!simple_key()) return false;
    const std::size_t save = p_;
    skip_ws();
    if (p_ < t_.size() && t_[p_] == '.') {
      ++p_;
      skip_ws();
      continue;
    }
    p_ = save;
    return true;
  }
}

std::string Parser::path_text(std::size_t upto) const {
  std::string out;
  for (std::size_t i = 0; i <= upto && i < parts_.size(); ++i) {
    if (i) out += '.';
    write_key(out, name(parts_[i]));
  }
  return out;
}

// Walks the dotted key in parts_ from section, creating tables made by dotted keys,
// and adds the last key as a value node held by piece. Returns the node or npos.
std::uint32_t Parser::define_key(std::uint32_t section, std::uint32_t piece, bool line) {
  std::uint32_t t = section;
  for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
    const KeyPart& k = parts_[i];
    const std::uint32_t node = find_child(m_, t, name(k));
    if (node == npos) {
      const std::uint32_t child = new_table(m_, TableKind::dotted, npos);
      m_.tables[child].node = add_child(m_, t, k.name, NodeKind::table, child);
      t = child;
      continue;
    }
    const Node& n = m_.nodes[node];
    if (n.kind == NodeKind::table) {
      Table& tbl = m_.tables[n.ref];
      if (tbl.kind == TableKind::dotted || tbl.kind == TableKind::implicit) {
        // Once dotted keys have added to it, a [header] can no longer define it.
        tbl.kind = TableKind::dotted;
        t = n.ref;
        continue;
      }
      fail("table " + path_text(i) + " is defined by a header; dotted keys cannot add to it", k.begin, k.end);
      return npos;
    }
    if (n.kind == NodeKind::array_of_tables) {
      fail("dotted keys cannot add to the array of tables " + path_text(i), k.begin, k.end);
      return npos;
    }
    const bool inl = m_.values[value_of(m_, node)].kind == ValueKind::inline_table;
    fail(inl ? "the inline table " + path_text(i) + " cannot be extended" : "key " + path_text(i) + " is not a table",
         k.begin, k.end);
    return npos;
  }
  const KeyPart& leaf = parts_.back();
  if (find_child(m_, t, name(leaf)) != npos) {
    fail("duplicate key " + path_text(parts_.size() - 1), leaf.begin, leaf.end);
    return npos;
  }
  const std::uint32_t node = add_child(m_, t, leaf.name, NodeKind::value, piece);
  if (line) {
    // This line is now the last line of every table it went through in its section.
    for (std::uint32_t a = t; a != npos; a = parent_table(m_, a)) {
      m_.tables[a].last_kv = piece;
      if (a == section) break;
    }
  }
  return node;
}

// Finds or makes the table a header names; returns the table of its section.
std::uint32_t Parser::define_header(bool aot, std::uint32_t piece) {
  std::uint32_t t = m_.root;
  for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
    const KeyPart& k = parts_[i];
    const std::uint32_t node = find_child(m_, t, name(k));
    if (node == npos) {
      const std::uint32_t child = new_table(m_, TableKind::implicit, npos);
      m_.tables[child].node = add_child(m_, t, k.name, NodeKind::table, child);
      t = child;
      continue;
    }
    const Node& n = m_.nodes[node];
    if (n.kind == NodeKind::table) {
      t = n.ref;
    } else if (n.kind == NodeKind::array_of_tables) {
      t = m_.nodes[m_.tables[n.ref].last].ref;
    } else {
      const bool inl = m_.values[value_of(m_, node)].kind == ValueKind::inline_table;
      fail(inl ? "the inline table " + path_text(i) + " cannot be extended" : "key " + path_text(i) + " is not a table",
           k.begin, k.end);
      return npos;
    }
  }
  const KeyPart& leaf = parts_.back();
  const std::size_t last = parts_.size() - 1;
  const std::uint32_t node = find_child(m_, t, name(leaf));
  std::uint32_t table;
  if (!aot) {
    if (node == npos) {
      table = new_table(m_, TableKind::header, npos);
      m_.tables[table].node = add_child(m_, t, leaf.name, NodeKind::table, table);
    } else if (m_.nodes[node].kind == NodeKind::table && m_.tables[m_.nodes[node].ref].kind == TableKind::implicit) {
      table = m_.nodes[node].ref;
      m_.tables[table].kind = TableKind::header;
    } else {
      const NodeKind k = m_.nodes[node].kind;
      fail(k == NodeKind::value ? "key " + path_text(last) + " is already defined"
                                : "table " + path_text(last) + " is defined twice",
           leaf.begin, leaf.end);
      return npos;
    }
  } else {
    std::uint32_t list;
    if (node == npos) {
      list = new_table(m_, TableKind::array_of_tables, npos);
      m_.tables[list].node = add_child(m_, t, leaf.name, NodeKind::array_of_tables, list);
    } else if (m_.nodes[node].kind == NodeKind::array_of_tables) {
      list = m_.nodes[node].ref;
    } else {
      const bool static_array = m_.nodes[node].kind == NodeKind::value &&
                                m_.values[value_of(m_, node)].kind == ValueKind::array;
      fail(static_array ? "the array " + path_text(last) + " cannot be extended"
                        : "key " + path_text(last) + " is already defined",
           leaf.begin, leaf.end);
      return npos;
    }
    table = new_table(m_, TableKind::aot_element, npos);
    m_.tables[table].node = add_child(m_, list, leaf.name, NodeKind::table, table, false);
  }
  m_.tables[table].header = piece;
  m_.pieces[piece].node = m_.tables[table].node;
  return table;
}

bool Parser::scalar(Value& out) {
  const std::size_t begin = p_;
  while (p_ < t_.size() && is_token(t_[p_])) ++p_;
  // A date and a time may be separated by one space.
  if (p_ - begin == 10 && t_[begin + 4] == '-' && p_ + 3 < t_.size() && t_[p_] == ' ' && is_digit(t_[p_ + 1]) &&
      is_digit(t_[p_ + 2]) && t_[p_ + 3] == ':') {
    ++p_;
    while (p_ < t_.size() && is_token(t_[p_])) ++p_;
  }
  if (p_ == begin) {
    if (p_ < t_.size() && static_cast<unsigned char>(t_[p_]) >= 0x80 && utf8_sequence(t_, p_) == 0)
      return fail("invalid UTF-8", p_, p_ + 1);
    return fail("expected a value", p_, p_ + 1);
  }
  const ScalarCheck c = check_scalar(t_.substr(begin, p_ - begin));
  if (c.error.message) return fail(c.error.message, begin + c.error.begin, begin + c.error.end);
  out.kind = c.kind;
  return true;
}

bool Parser::value(std::uint32_t owner, Value& out) {
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(++x) {}
    ~Depth() { --d; }
  } depth(depth_);
  const std::size_t begin = p_;
  if (depth_ > kMaxNesting) return fail("values are nested too deeply", p_, p_ + 1);
  if (p_ >= t_.size()) return fail("expected a value", p_, p_);
  const char c = t_[p_];
  if (c == '"' || c == '\'') {
    const StringScan s = scan_string(t_, p_);
    if (s.error.message) return fail(s.error.message, s.error.begin, s.error.end);
    p_ = s.end;
    out.kind = ValueKind::string;
  } else if (c == '[') {
    if (!array(out)) return false;
  } else if (c == '{') {
    if (!inline_table(owner, out)) return false;
  } else if (!scalar(out)) {
    return false;
  }
  out.raw = span(begin, p_);
  return true;
}

bool Parser::array(Value& out) {
  const std::size_t open = p_;
  ++p_;
  const std::size_t base = elements_.size();
  while (true) {
    if (!array_space()) return false;
    if (p_ >= t_.size()) return fail("unterminated array", open, p_);
    if (t_[p_] == ']') {
      ++p_;
      break;
    }
    Value v;
    if (!value(npos, v)) return false;
    elements_.push_back(v);
    if (!array_space()) return false;
    if (p_ < t_.size() && t_[p_] == ',') {
      ++p_;
      continue;
    }
    if (p_ < t_.size() && t_[p_] == ']') {
      ++p_;
      break;
    }
    if (p_ >= t_.size()) return fail("unterminated array", open, p_);
    return fail("expected ',' or ']' in an array", p_, p_ + 1);
  }
  out.kind = ValueKind::array;
  m_.arrays.push_back(ArrayInfo{m_.values.size(), static_cast<std::uint32_t>(elements_.size() - base)});
  out.aux = m_.arrays.size() - 1;
  for (std::size_t i = base; i < elements_.size(); ++i) m_.values.push_back(elements_[i]);
  elements_.resize(base);
  return true;
}

bool Parser::inline_table(std::uint32_t owner, Value& out) {
  const std::uint32_t table = new_table(m_, TableKind::inline_table, owner);
  out.kind = ValueKind::inline_table;
  out.aux = table;
  ++p_;  // '{'
  std::size_t start = p_;
  skip_ws();
  if (p_ < t_.size() && t_[p_] == '}') {
    ++p_;
    return true;
  }
  while (true) {
    p_ = start;
    const std::uint32_t piece = member(table);
    if (piece == npos) return false;
    Table& t = m_.tables[table];
    if (t.first_member == npos) {
      t.first_member = piece;
    } else {
      m_.pieces[t.last_member].next = piece;
      m_.pieces[piece].prev = t.last_member;
    }
    t.last_member = piece;
    if (p_ < t_.size() && t_[p_] == ',') {
      start = ++p_;
      continue;
    }
    if (p_ < t_.size() && t_[p_] == '}') {
      ++p_;
      return true;
    }
    if (p_ < t_.size() && newline_at(p_)) return fail("an inline table must stay on one line", p_, p_ + 1);
    return fail("expected ',' or '}' in an inline table", p_, p_ + 1);
  }
}

std::uint32_t Parser::key_and_value(std::uint32_t table, PieceKind kind, bool track) {
  const std::size_t start = p_;
  skip_ws();
  if (!key_path()) return npos;
  skip_ws();
  if (p_ >= t_.size() || t_[p_] != '=') return fail("expected '=' after a key", p_, p_ + 1), npos;
  ++p_;
  skip_ws();
  Piece pc;
  pc.kind = kind;
  pc.text = span(start, p_);
  m_.pieces.push_back(pc);
  const auto piece = m_.pieces.size() - 1;
  const std::uint32_t node = define_key(table, piece, track);
  if (node == npos) return npos;
  m_.pieces[piece].node = node;
  const std::uint32_t value = value_for(node);
  if (value == npos) return npos;
  m_.pieces[piece].value = value;
  return piece;
}

std::uint32_t Parser::member(std::uint32_t table) {
  const std::uint32_t piece = key_and_value(table, PieceKind::member, false);
  if (piece == npos) return npos;
  const std::size_t end = p_;
  skip_ws();
  m_.pieces[piece].tail = span(end, p_);
  return piece;
}

std::uint32_t Parser::value_for(std::uint32_t owner) {
  Value v;
  if (!value(owner, v)) return npos;
  m_.values.push_back(v);
  return m_.values.size() - 1;
}

std::uint32_t Parser::key_value_line(std::uint32_t section, bool track) {
  const std::uint32_t piece = key_and_value(section, PieceKind::key_value, track);
  if (piece == npos) return npos;
  const std::size_t end = p_;
  if (!line_end()) return npos;
  m_.pieces[piece].tail = span(end, p_);
  return piece;
}

std::uint32_t Parser::header_line() {
  const std::size_t start = p_;
  skip_ws();
  ++p_;  // '['
  const bool aot = p_ < t_.size() && t_[p_] == '[';
  if (aot) ++p_;
  skip_ws();
  if (!key_path()) return npos;
  skip_ws();
  if (p_ >= t_.size() || t_[p_] != ']') return fail("expected ']' after a table name", p_, p_ + 1), npos;
  ++p_;
  if (aot) {
    if (p_ >= t_.size() || t_[p_] != ']') return fail("expected ']]' after an array of tables name", p_, p_ + 1), npos;
    ++p_;
  }
  if (!line_end()) return npos;
  Piece pc;
  pc.kind = PieceKind::header;
  pc.text = span(start, p_);
  m_.pieces.push_back(pc);
  const auto piece = m_.pieces.size() - 1;
  const std::uint32_t table = define_header(aot, piece);
  if (table == npos) return npos;
  section_ = table;
  return piece;
}

void Parser::link_line(std::uint32_t piece) {
  Piece& pc = m_.pieces[piece];
  pc.prev = m_.last_line;
  pc.next = npos;
  if (m_.last_line != npos) m_.pieces[m_.last_line].next = piece;
  else m_.first_line = piece;
  m_.last_line = piece;
}

void Parser::add_trivia(std::size_t begin, std::size_t end) {
  if (m_.last_line != npos) {
    Piece& last = m_.pieces[m_.last_line];
    if (last.kind == PieceKind::trivia && last.text.off + last.text.len == (base_ | begin)) {
      last.text.len += static_cast<std::uint32_t>(end - begin);
      return;
    }
  }
  Piece pc;
  pc.kind = PieceKind::trivia;
  pc.text = span(begin, end);
  m_.pieces.push_back(pc);
  link_line(m_.pieces.size() - 1);
}

bool Parser::document() {
  if (t_.size() > kMaxText) return fail("the text is too large", 0, 0);
  m_.root = new_table(m_, TableKind::root, npos);
  section_ = m_.root;
  if (t_.substr(0, 3) == "\xEF\xBB\xBF") {
    m_.bom = span(0, 3);
    p_ = 3;
  }
  const LineBreakKinds breaks = line_break_kinds(t_);
  m_.crlf = breaks.majority == "\r\n";
  m_.mixed_line_ends = breaks.mixed;
  while (p_ < t_.size()) {
    const std::size_t start = p_;
    skip_ws();
    if (p_ == t_.size()) {
      add_trivia(start, p_);
      break;
    }
    const char c = t_[p_];
    if (c == '#') {
      if (!line_end()) return false;
      add_trivia(start, p_);
      continue;
    }
    if (const std::size_t n = newline_at(p_)) {
      p_ += n;
      add_trivia(start, p_);
      continue;
    }
    if (c == '\r') return fail("a carriage return must be followed by a line feed", p_, p_ + 1);
    p_ = start;
    std::uint32_t piece;
    if (c == '[') {
      piece = header_line();
      if (piece == npos) return false;
      note_section(m_, section_, piece);
    } else {
      piece = key_value_line(section_, true);
      if (piece == npos) return false;
    }
    link_line(piece);
  }
  return true;
}

}  // namespace vc::toml::detail

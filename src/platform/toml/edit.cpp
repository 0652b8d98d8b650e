// Edits: replace a value in place, add a key where a reader looks for it, add an
// implicit table, remove a key with its own line. New text is written in the default
// form and read by the parser, so the model never holds anything the parser would not
// have built from the rendered text.
#include <optional>
#include <string>

#include "platform/base/fatal.hpp"
#include "platform/toml/item_access.hpp"
#include "platform/toml/model.hpp"
#include "platform/toml/parser.hpp"
#include "platform/toml/syntax.hpp"
#include "platform/toml/toml.hpp"
#include "platform/toml/tree.hpp"
#include "platform/toml/value_writer.hpp"

namespace vc::toml {

using namespace detail;

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t'; }

class Editor {
 public:
  explicit Editor(Model& m) : m_(m) {}

  // The table an edit goes into.
  Expected<std::uint32_t, EditError> table_for(const Item& it) const {
    const std::uint32_t node = ItemAccess::node(it);
    const std::uint32_t value = ItemAccess::value(it);
    if (ItemAccess::model(it) != &m_) return Unexpected(EditError::stale_item);
    if (node == npos) {
      if (value != npos) return Unexpected(EditError::not_a_table);
      return m_.root;
    }
    const Node& n = m_.nodes[node];
    if (n.removed) return Unexpected(EditError::stale_item);
    if (n.kind == NodeKind::array_of_tables) return Unexpected(EditError::not_a_table);
    if (n.kind == NodeKind::table) return n.ref;
    if (value_of(m_, node) != value) return Unexpected(EditError::stale_item);
    const Value& v = m_.values[value];
    if (v.kind != ValueKind::inline_table) return Unexpected(EditError::not_a_table);
    return v.aux;
  }

  // Edits go into tables that a key path names: not into the tables of an array of
  // tables (a header names only its last one). What an edit writes must read back: no
  // key or header it writes may have more parts than the parser takes.
  std::optional<EditError> check_reach(std::uint32_t table) const {
    for (std::uint32_t t = table; t != m_.root; t = parent_table(m_, t)) {
      if (t == npos || m_.tables[t].kind == TableKind::aot_element) return EditError::not_a_table;
    }
    return std::nullopt;
  }

  // The most key parts in one key or header that a new key in the table is written
  // with: one in a section or an inline table, the dotted keys from the section (or
  // inline table) down for a table made by dotted keys, the header's full path for a
  // table that has no header line yet. With new_table: the same for a table
  // insert_table would make under it.
  std::size_t key_parts(std::uint32_t table, bool new_table) const {
    const TableKind kind = m_.tables[table].kind;
    if (kind == TableKind::dotted || kind == TableKind::inline_table) {
      std::size_t n = new_table ? 2 : 1;
      for (std::uint32_t t = table; m_.tables[t].kind == TableKind::dotted; t = parent_table(m_, t)) ++n;
      return n;
    }
    if (kind != TableKind::implicit && !new_table) return 1;
    std::size_t n = new_table ? 1 : 0;
    for (std::uint32_t t = table; t != m_.root; t = parent_table(m_, t)) ++n;
    return n;
  }

  // A value written into an inline table nests inside every inline table around it; the
  // parser counts those levels too, so the whole must stay within its bound or the
  // rendered text would not read back.
  bool fits_nesting(std::uint32_t table, const NewValue& value) const {
    int levels = 0;
    for (std::uint32_t t = table; t != npos && t != m_.root; t = parent_table(m_, t)) {
      if (m_.tables[t].kind == TableKind::inline_table) ++levels;
    }
    return nests_within(value, kMaxNesting - levels);
  }

  std::uint32_t insert_table(std::uint32_t table, std::string_view key) {
    const TableKind parent = m_.tables[table].kind;
    // Under a table that is written with dotted keys, a new table can only be dotted too.
    const bool dotted = parent == TableKind::dotted || parent == TableKind::inline_table;
    const std::uint32_t child = new_table(m_, dotted ? TableKind::dotted : TableKind::implicit, npos);
    const std::uint32_t node = add_child(m_, table, m_.add(key), NodeKind::table, child);
    m_.tables[child].node = node;
    return node;
  }

  Item set(std::uint32_t table, std::string_view key, const std::string& text) {
    const std::uint32_t node = find_child(m_, table, key);
    if (node != npos && m_.nodes[node].kind == NodeKind::value) {
      // In place: the key, its decor and the old value's decor stay; only the value changes.
      if (const std::uint32_t sub = table_of(m_, node); sub != npos) drop_children(sub);
      const std::uint32_t value = parse_added(text, [&](Parser& p) { return p.value_for(node); });
      const std::uint32_t piece = m_.nodes[node].ref;
      m_.pieces[piece].value = value;
      if (m_.pieces[piece].kind == PieceKind::member) mark_dirty(m_.nodes[node].parent);
      return ItemAccess::make(&m_, node, value);
    }
    if (node == npos) return ItemAccess::keyed(&m_, add_key(table, key, text));
    // A table (or array of tables) becomes a value: its text goes, the key keeps its place.
    const std::uint32_t before = m_.nodes[node].prev;
    erase_node(node);
    const std::uint32_t added = add_key(table, key, text);
    place_after(added, before);
    return ItemAccess::keyed(&m_, added);
  }

  bool remove(std::uint32_t table, std::string_view key) {
    const std::uint32_t node = find_child(m_, table, key);
    if (node == npos) return false;
    erase_node(node);
    // Tables that no text defines any more (dotted or implicit, now empty) go too.
    for (std::uint32_t t = table; t != m_.root && m_.tables[t].first == npos;) {
      const TableKind k = m_.tables[t].kind;
      if (k != TableKind::dotted && k != TableKind::implicit) break;
      const std::uint32_t n = m_.tables[t].node;
      const std::uint32_t up = m_.nodes[n].parent;
      unlink_child(m_, n);
      m_.nodes[n].removed = true;
      t = up;
    }
    return true;
  }

  bool make_implicit(std::uint32_t table) {
    Table& t = m_.tables[table];
    if (t.kind != TableKind::header || t.first == npos || !plain_header(table)) return false;
    // Keys of its own, and tables made by dotted keys, are lines of its section.
    for (std::uint32_t c = t.first; c != npos; c = m_.nodes[c].next) {
      const Node& n = m_.nodes[c];
      if (n.kind == NodeKind::value) return false;
      if (n.kind == NodeKind::table && m_.tables[n.ref].kind == TableKind::dotted) return false;
    }
    const std::uint32_t header = t.header;
    std::string section;
    std::uint32_t next = m_.pieces[header].next;
    for (; next != npos && m_.pieces[next].kind != PieceKind::header; next = m_.pieces[next].next) {
      if (m_.pieces[next].kind != PieceKind::trivia) return false;
      section += m_.text(m_.pieces[next].text);
    }
    // Comment lines right on top of the next header describe that one.
    const std::size_t own = next == npos ? section.size() : comment_lines_at_end(section);
    if (leading_blank_lines(std::string_view(section).substr(0, own)) != own) return false;

    if (const std::uint32_t prev = m_.pieces[header].prev; prev == npos) {
      drop_blank_lines_after(header);
    } else if (m_.pieces[prev].kind == PieceKind::trivia) {
      Span& text = m_.pieces[prev].text;
      const std::size_t cut = trailing_blank_lines(m_.text(text));
      if (cut == 0) unlink_line(prev);
      else text.len = static_cast<std::uint32_t>(cut);
    }
    unlink_line(header);
    t.kind = TableKind::implicit;
    t.header = npos;
    m_.layout_stale = true;
    return true;
  }

 private:
  // The header line holds the table's full path in brackets and nothing else.
  bool plain_header(std::uint32_t table) const {
    std::string_view s = m_.text(m_.pieces[m_.tables[table].header].text);
    if (s.ends_with('\n')) s.remove_suffix(1);
    if (s.ends_with('\r')) s.remove_suffix(1);
    return s == "[" + header_path(table) + "]";
  }

  // Where the blank lines at the start of a text end.
  static std::size_t leading_blank_lines(std::string_view s) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (s[k] == '\n') end = k + 1;
      else if (!is_ws(s[k]) && s[k] != '\r') break;
    }
    return end;
  }

  // Where the run of lines at the end of a text that all pass `keep` begins (its size
  // when the last line does not). Each line is passed with its line break.
  template <class Keep>
  static std::size_t lines_at_end(std::string_view s, Keep keep) {
    std::size_t split = s.size();
    while (split > 0) {
      // The line that ends at split starts after the line break before it.
      const std::size_t nl = split >= 2 ? s.rfind('\n', split - 2) : std::string_view::npos;
      const std::size_t begin = nl == std::string_view::npos ? 0 : nl + 1;
      if (!keep(s.substr(begin, split - begin))) break;
      split = begin;
    }
    return split;
  }

  // Where the comment lines at the end of a text begin (its size when it does not end
  // with one).
  static std::size_t comment_lines_at_end(std::string_view s) {
    return lines_at_end(s, [](std::string_view line) {
      const std::size_t k = line.find_first_not_of(" \t");
      return k != line.npos && line[k] == '#';
    });
  }

  // The blank lines that follow a line, up to the next line that is not blank.
  void drop_blank_lines_after(std::uint32_t piece) {
    for (std::uint32_t p = m_.pieces[piece].next; p != npos && m_.pieces[p].kind == PieceKind::trivia;) {
      Span& text = m_.pieces[p].text;
      const std::size_t blank = leading_blank_lines(m_.text(text));
      const std::uint32_t after = m_.pieces[p].next;
      if (blank < text.len) {
        text.off += static_cast<std::uint32_t>(blank);
        text.len -= static_cast<std::uint32_t>(blank);
        return;
      }
      unlink_line(p);
      p = after;
    }
  }

  template <class F>
  std::uint32_t parse_added(std::string_view text, F f) {
    const std::size_t off = m_.added.size();
    // Keys decoded while parsing go to the added text too: keep it from moving.
    m_.added.reserve(off + 2 * text.size() + 16);
    m_.added.append(text);
    Parser parser(m_, m_.added, off, kAddedBit);
    const std::uint32_t id = f(parser);
    if (id == npos) fatal("written TOML did not parse: " + parser.error().message);
    return id;
  }

  // ---- lines

  void link_after(std::uint32_t piece, std::uint32_t after) {
    Piece& p = m_.pieces[piece];
    p.prev = after;
    p.next = after == npos ? m_.first_line : m_.pieces[after].next;
    if (after == npos) m_.first_line = piece;
    else m_.pieces[after].next = piece;
    if (p.next == npos) m_.last_line = piece;
    else m_.pieces[p.next].prev = piece;
  }

  void unlink_line(std::uint32_t piece) {
    Piece& p = m_.pieces[piece];
    if (p.prev != npos) m_.pieces[p.prev].next = p.next;
    else m_.first_line = p.next;
    if (p.next != npos) m_.pieces[p.next].prev = p.prev;
    else m_.last_line = p.prev;
    p.prev = p.next = npos;
  }

  std::uint32_t add_trivia(std::string_view text, std::uint32_t after) {
    Piece p;
    p.kind = PieceKind::trivia;
    p.text = m_.add(text);
    m_.pieces.push_back(p);
    const auto id = m_.pieces.size() - 1;
    link_after(id, after);
    return id;
  }

  // The last line of a document may have no line break; something is about to follow it.
  void ensure_line_break(std::uint32_t piece) {
    Piece& p = m_.pieces[piece];
    Span& end = (p.kind == PieceKind::key_value) ? p.tail : p.text;
    const std::string_view s = m_.text(end);
    if (!s.empty() && s.back() == '\n') return;
    std::string copy(s);
    copy += m_.newline();
    end = m_.add(copy);
  }

  bool ends_with_blank_line(std::uint32_t piece) const {
    const Piece& p = m_.pieces[piece];
    if (p.kind != PieceKind::trivia) return false;
    std::string_view s = m_.text(p.text);
    if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    const std::size_t nl = s.rfind('\n');
    const std::string_view line = nl == std::string_view::npos ? s : s.substr(nl + 1);
    for (char c : line)
      if (!is_ws(c)) return false;
    return true;
  }

  // Where the blank lines at the end of a trivia text begin (its size when it ends
  // with a comment line).
  static std::size_t trailing_blank_lines(std::string_view s) {
    return lines_at_end(s, [](std::string_view line) { return line.find_first_not_of(" \t\r\n") == line.npos; });
  }

  std::string indentation(std::uint32_t piece) const {
    const std::string_view s = m_.text(m_.pieces[piece].text);
    std::size_t n = 0;
    while (n < s.size() && is_ws(s[n])) ++n;
    return std::string(s.substr(0, n));
  }

  // Where new text goes before header piece y: above the comment lines that sit right
  // on top of it (they describe it), below anything else. Returns the piece to insert
  // after (npos: the start of the document).
  std::uint32_t before_block(std::uint32_t y) {
    const std::uint32_t prev = m_.pieces[y].prev;
    if (prev == npos || m_.pieces[prev].kind != PieceKind::trivia) return prev;
    const Span whole = m_.pieces[prev].text;
    const std::string_view s = m_.text(whole);
    const std::size_t split = comment_lines_at_end(s);
    if (split == s.size()) return prev;
    if (split == 0) return m_.pieces[prev].prev;
    m_.pieces[prev].text.len = static_cast<std::uint32_t>(split);
    Piece rest;
    rest.kind = PieceKind::trivia;
    rest.text = Span{whole.off + static_cast<std::uint32_t>(split), whole.len - static_cast<std::uint32_t>(split)};
    m_.pieces.push_back(rest);
    link_after(m_.pieces.size() - 1, prev);
    return prev;
  }

  // ---- layout of where things go

  void rebuild_layout() {
    for (std::uint32_t i = 0; i < m_.tables.size(); ++i) {
      Table& t = m_.tables[i];
      t.last_kv = t.first_section = t.last_section = npos;
    }
    std::uint32_t section = m_.root;
    for (std::uint32_t p = m_.first_line; p != npos; p = m_.pieces[p].next) {
      const Piece& pc = m_.pieces[p];
      if (pc.kind == PieceKind::header) {
        section = m_.nodes[pc.node].ref;
        note_section(m_, section, p);
      } else if (pc.kind == PieceKind::key_value) {
        for (std::uint32_t a = m_.nodes[pc.node].parent; a != npos; a = parent_table(m_, a)) {
          m_.tables[a].last_kv = p;
          if (a == section) break;
        }
      }
    }
    m_.layout_stale = false;
  }

  std::string key_text(std::string_view key) const {
    std::string out;
    write_key(out, key);
    return out;
  }

  // The keys from below context down to table, and key, joined with dots.
  std::string dotted_key(std::uint32_t context, std::uint32_t table, std::string_view key) const {
    std::vector<std::string_view> keys;
    for (std::uint32_t t = table; t != context; t = parent_table(m_, t)) keys.push_back(m_.key(m_.tables[t].node));
    std::string out;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      write_key(out, *it);
      out += '.';
    }
    write_key(out, key);
    return out;
  }

  std::string header_path(std::uint32_t table) const {
    std::vector<std::string_view> keys;
    for (std::uint32_t t = table; t != m_.root;) {
      const std::uint32_t node = m_.tables[t].node;
      keys.push_back(m_.key(node));
      t = m_.nodes[node].parent;
      // An element of an array of tables is named by its array's key.
      if (m_.tables[t].kind == TableKind::array_of_tables) t = m_.nodes[m_.tables[t].node].parent;
    }
    std::string out;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      if (it != keys.rbegin()) out += '.';
      write_key(out, *it);
    }
    return out;
  }

  // ---- adding

  std::uint32_t add_key(std::uint32_t table, std::string_view key, const std::string& value) {
    if (m_.layout_stale) rebuild_layout();
    const TableKind kind = m_.tables[table].kind;
    if (kind == TableKind::inline_table) return add_member(table, key_text(key), value);
    if (kind == TableKind::dotted) {
      std::uint32_t context = table;
      while (m_.tables[context].kind == TableKind::dotted) context = parent_table(m_, context);
      const std::string text = dotted_key(context, table, key);
      if (m_.tables[context].kind == TableKind::inline_table) return add_member(context, text, value);
      // After the last line under it (or under the nearest table above it that has one).
      for (std::uint32_t t = table; t != context; t = parent_table(m_, t))
        if (m_.tables[t].last_kv != npos) return add_line(context, m_.tables[t].last_kv, text, value);
      return add_to_section(context, text, value);
    }
    if (kind == TableKind::implicit) make_header(table);
    return add_to_section(table, key_text(key), value);
  }

  std::uint32_t add_to_section(std::uint32_t table, const std::string& key, const std::string& value) {
    const Table& t = m_.tables[table];
    if (t.last_kv != npos) return add_line(table, t.last_kv, key, value);
    if (t.kind != TableKind::root) return add_line(table, t.header, key, value);
    if (t.first_section == npos) return add_line(table, m_.last_line, key, value);
    // The root's first key goes above the first table, apart from it by a blank line.
    const std::uint32_t node = add_line(table, before_block(t.first_section), key, value);
    add_trivia(m_.newline(), m_.nodes[node].ref);
    return node;
  }

  std::uint32_t add_line(std::uint32_t section, std::uint32_t after, const std::string& key, const std::string& value) {
    std::string text;
    if (after != npos && m_.pieces[after].kind == PieceKind::key_value) text = indentation(after);
    text += key;
    text += " = ";
    text += value;
    text += m_.newline();
    if (after != npos) ensure_line_break(after);
    const std::uint32_t piece = parse_added(text, [&](Parser& p) { return p.key_value_line(section, false); });
    link_after(piece, after);
    const std::uint32_t node = m_.pieces[piece].node;
    for (std::uint32_t a = m_.nodes[node].parent; a != npos; a = parent_table(m_, a)) {
      Table& t = m_.tables[a];
      if (t.last_kv == npos || t.last_kv == after) t.last_kv = piece;
      if (a == section) break;
    }
    return node;
  }

  std::uint32_t add_member(std::uint32_t table, const std::string& key, const std::string& value) {
    const std::uint32_t piece = parse_added(" " + key + " = " + value, [&](Parser& p) { return p.member(table); });
    Table& t = m_.tables[table];
    if (t.first_member == npos) {
      t.first_member = piece;
      m_.pieces[piece].tail = m_.add(" ");
    } else {
      Piece& last = m_.pieces[t.last_member];
      // The space before '}' stays at the end.
      m_.pieces[piece].tail = last.tail;
      last.tail = Span{};
      last.next = piece;
      m_.pieces[piece].prev = t.last_member;
    }
    t.last_member = piece;
    mark_dirty(table);
    return m_.pieces[piece].node;
  }

  // Gives an implicit table its header line: above the first table under it when it
  // has some, else after the last table under its nearest ancestor that has one, else
  // at the end of the document.
  void make_header(std::uint32_t table) {
    std::uint32_t after;
    std::uint32_t follows = npos;  // the header the new section goes above, if any
    std::uint32_t behind = npos;   // the section the new one goes after, if any
    const bool above_own = m_.tables[table].first_section != npos;
    if (above_own) {
      follows = m_.tables[table].first_section;
    } else {
      std::uint32_t a = parent_table(m_, table);
      while (a != npos && m_.tables[a].last_section == npos) a = parent_table(m_, a);
      if (a != npos) {
        behind = m_.tables[a].last_section;
        for (std::uint32_t p = m_.pieces[behind].next; p != npos; p = m_.pieces[p].next) {
          if (m_.pieces[p].kind == PieceKind::header) {
            follows = p;
            break;
          }
        }
      }
    }
    after = follows != npos ? before_block(follows) : m_.last_line;
    if (after != npos) {
      ensure_line_break(after);
      if (!ends_with_blank_line(after)) after = add_trivia(m_.newline(), after);
    }
    std::string text = "[";
    text += header_path(table);
    text += ']';
    text += m_.newline();
    const std::uint32_t header = parse_added(text, [&](Parser& p) { return p.header_line(); });
    link_after(header, after);
    if (follows != npos) add_trivia(m_.newline(), header);
    for (std::uint32_t a = table; a != npos; a = parent_table(m_, a)) {
      Table& t = m_.tables[a];
      if (above_own) {
        if (t.first_section == follows) t.first_section = header;
        continue;
      }
      if (t.first_section == npos) t.first_section = header;
      if (t.last_section == npos || t.last_section == behind) t.last_section = header;
    }
  }

  // ---- removing

  void mark_dirty(std::uint32_t table) {
    for (std::uint32_t t = table; t != npos; t = parent_table(m_, t))
      if (m_.tables[t].kind == TableKind::inline_table) m_.values[inline_value(m_, t)].dirty = true;
  }

  void remove_member(std::uint32_t piece) {
    std::uint32_t table = m_.nodes[m_.pieces[piece].node].parent;
    while (m_.tables[table].kind != TableKind::inline_table) table = parent_table(m_, table);
    Table& t = m_.tables[table];
    Piece& p = m_.pieces[piece];
    // The last member's trailing space (before '}') goes to the one before it.
    if (p.next == npos && p.prev != npos) m_.pieces[p.prev].tail = p.tail;
    if (p.prev != npos) m_.pieces[p.prev].next = p.next;
    else t.first_member = p.next;
    if (p.next != npos) m_.pieces[p.next].prev = p.prev;
    else t.last_member = p.prev;
    p.prev = p.next = npos;
    mark_dirty(table);
  }

  void erase_value_text(std::uint32_t node) {
    const std::uint32_t piece = m_.nodes[node].ref;
    if (m_.pieces[piece].kind == PieceKind::key_value) unlink_line(piece);
    else remove_member(piece);
  }

  // A header and the lines inside its section up to its last key-value line (the
  // key-value lines themselves go with their keys), and the blank lines that set the
  // section apart from what stands above it. Comment lines above it stay.
  void erase_section_head(std::uint32_t header) {
    if (const std::uint32_t prev = m_.pieces[header].prev; prev != npos && m_.pieces[prev].kind == PieceKind::trivia) {
      Span& text = m_.pieces[prev].text;
      const std::size_t cut = trailing_blank_lines(m_.text(text));
      if (cut == 0) unlink_line(prev);
      else text.len = static_cast<std::uint32_t>(cut);
    }
    std::uint32_t last = npos;
    for (std::uint32_t p = m_.pieces[header].next; p != npos && m_.pieces[p].kind != PieceKind::header; p = m_.pieces[p].next)
      if (m_.pieces[p].kind == PieceKind::key_value) last = p;
    if (last != npos) {
      for (std::uint32_t p = m_.pieces[header].next; p != last;) {
        const std::uint32_t next = m_.pieces[p].next;
        if (m_.pieces[p].kind == PieceKind::trivia) unlink_line(p);
        p = next;
      }
    }
    unlink_line(header);
  }

  void erase_table_text(std::uint32_t table) {
    const Table& t = m_.tables[table];
    if (t.header != npos) erase_section_head(t.header);
    for (std::uint32_t c = t.first; c != npos; c = m_.nodes[c].next) {
      if (m_.nodes[c].kind == NodeKind::value) erase_value_text(c);
      else erase_table_text(m_.nodes[c].ref);
    }
  }

  void drop_children(std::uint32_t table) {
    Table& t = m_.tables[table];
    for (std::uint32_t c = t.first; c != npos; c = m_.nodes[c].next) {
      if (const std::uint32_t sub = table_of(m_, c); sub != npos) drop_children(sub);
      if (t.indexed) m_.index.erase(m_, c);
      m_.nodes[c].removed = true;
    }
    t.first = t.last = npos;
    t.count = 0;
    t.indexed = false;
  }

  void erase_node(std::uint32_t node) {
    if (m_.nodes[node].kind == NodeKind::value) erase_value_text(node);
    else erase_table_text(m_.nodes[node].ref);
    if (const std::uint32_t sub = table_of(m_, node); sub != npos) drop_children(sub);
    unlink_child(m_, node);
    m_.nodes[node].removed = true;
    m_.layout_stale = true;
  }

  // Moves a node to right after before among its siblings (npos: first).
  void place_after(std::uint32_t node, std::uint32_t before) {
    Node& n = m_.nodes[node];
    Table& t = m_.tables[n.parent];
    if (n.prev == before) return;
    if (n.prev != npos) m_.nodes[n.prev].next = n.next;
    else t.first = n.next;
    if (n.next != npos) m_.nodes[n.next].prev = n.prev;
    else t.last = n.prev;
    n.prev = before;
    n.next = before == npos ? t.first : m_.nodes[before].next;
    if (before == npos) t.first = node;
    else m_.nodes[before].next = node;
    if (n.next != npos) m_.nodes[n.next].prev = node;
    else t.last = node;
  }

  Model& m_;
};

}  // namespace

Expected<Item, EditError> Document::insert_table(const Item& table, std::string_view key) {
  Editor e(*m_);
  const auto t = e.table_for(table);
  if (!t) return Unexpected(t.error());
  if (const auto refused = e.check_reach(*t)) return Unexpected(*refused);
  if (e.key_parts(*t, true) > kMaxKeyParts) return Unexpected(EditError::too_deep);
  if (!valid_utf8(key)) return Unexpected(EditError::invalid_value);
  if (find_child(*m_, *t, key) != npos) return Unexpected(EditError::key_exists);
  return ItemAccess::keyed(m_.get(), e.insert_table(*t, key));
}

Expected<Item, EditError> Document::set(const Item& table, std::string_view key, const NewValue& value) {
  Editor e(*m_);
  const auto t = e.table_for(table);
  if (!t) return Unexpected(t.error());
  if (const auto refused = e.check_reach(*t)) return Unexpected(*refused);
  if (e.key_parts(*t, false) > kMaxKeyParts) return Unexpected(EditError::too_deep);
  if (!valid_utf8(key) || !writable(value)) return Unexpected(EditError::invalid_value);
  if (!e.fits_nesting(*t, value)) return Unexpected(EditError::too_deep);
  std::string text;
  write_value(text, value);
  if (m_->mixed_line_ends && !m_->unsettled) m_->unsettled = render();
  return e.set(*t, key, text);
}

Expected<bool, EditError> Document::remove(const Item& table, std::string_view key) {
  Editor e(*m_);
  const auto t = e.table_for(table);
  if (!t) return Unexpected(t.error());
  if (const auto refused = e.check_reach(*t)) return Unexpected(*refused);
  if (m_->mixed_line_ends && !m_->unsettled) m_->unsettled = render();
  return e.remove(*t, key);
}

Expected<bool, EditError> Document::make_implicit(const Item& table) {
  Editor e(*m_);
  const auto t = e.table_for(table);
  if (!t) return Unexpected(t.error());
  if (const auto refused = e.check_reach(*t)) return Unexpected(*refused);
  return e.make_implicit(*t);
}

}  // namespace vc::toml

// Edits. Each one replaces one span of the text and the nodes inside it, then moves the
// offsets of everything after the span; nothing outside the span is rewritten. After any
// edit the tree equals a fresh parse of its text.
#include <limits>
#include <utility>

#include "platform/base/fatal.hpp"
#include "platform/jsonc/conversion.hpp"
#include "platform/jsonc/layout.hpp"
#include "platform/jsonc/lexer.hpp"
#include "platform/jsonc/tree_access.hpp"

namespace vc::jsonc {
namespace {

using detail::npos;

struct Change {
  std::size_t a = 0;  // the text [a, b) becomes `with`
  std::size_t b = 0;
  std::string with;
  Id first = 0;                // where nodes are removed and inserted
  std::uint32_t removed = 0;   // whole subtrees inside [a, b)
  std::vector<Node> added;     // final offsets and indices
  Id owner = no_node;          // the container of the removed or added nodes
};

Expected<void, Error> apply(Tree& tree, Change c) {
  std::string& text = TreeAccess::text(tree);
  std::vector<Node>& nodes = TreeAccess::nodes(tree);
  if (text.size() - (c.b - c.a) + c.with.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return Unexpected(Error{Error::Kind::too_large, c.a, "the text would reach 4 GiB"});
  }
  const auto a = static_cast<std::uint32_t>(c.a);
  const auto b = static_cast<std::uint32_t>(c.b);
  const auto delta = static_cast<std::uint32_t>(c.with.size() - (c.b - c.a));  // modular
  const auto dn = static_cast<std::uint32_t>(c.added.size() - c.removed);       // modular
  TreeAccess::fix_newline(tree);
  // The stretch of text the edits since the last settling changed, and what stood there:
  // bytes outside it are still those the text had then.
  std::optional<detail::Unsettled>& unsettled = TreeAccess::unsettled(tree);
  if (!unsettled) {
    unsettled = detail::Unsettled{c.a, c.b, std::string(text, c.a, c.b - c.a)};
  } else {
    if (c.a < unsettled->lo) {
      unsettled->before.insert(0, text, c.a, unsettled->lo - c.a);
      unsettled->lo = c.a;
    }
    if (c.b > unsettled->hi) {
      unsettled->before.append(text, unsettled->hi, c.b - unsettled->hi);
      unsettled->hi = c.b;
    }
  }
  unsettled->hi = unsettled->hi - (c.b - c.a) + c.with.size();
  text.replace(c.a, c.b - c.a, c.with);

  // Offsets at or after the span move with the text; an end offset equal to `a` belongs
  // to what stands before the span and stays. Of the nodes before `first` only the
  // containers around the span reach past it: the others lie wholly before it.
  auto move_start = [&](std::uint32_t& x) {
    if (x != no_node && x >= b) x += delta;
  };
  auto move_end = [&](std::uint32_t& x) {
    if (x != no_node && x >= b && x > a) x += delta;
  };
  auto move = [&](Node& nd) {
    move_start(nd.begin);
    move_end(nd.end);
    move_start(nd.key);
    move_end(nd.key_end);
    move_start(nd.comma);
  };
  // The nodes after those replaced lie wholly after the span: each offset they have moves.
  const auto shift = [&](std::uint32_t& x) { x += x != no_node ? delta : 0; };
  const Id gone_end = c.first + c.removed;
  for (Id i = gone_end; i < nodes.size(); ++i) {
    Node& nd = nodes[i];
    nd.begin += delta;
    nd.end += delta;
    shift(nd.key);
    shift(nd.key_end);
    shift(nd.comma);
    if (nd.parent != no_node && nd.parent >= gone_end) nd.parent += dn;
  }
  for (Id p = c.owner; p != no_node; p = nodes[p].parent) {
    move(nodes[p]);
    nodes[p].span += dn;
  }
  const auto at = nodes.begin() + c.first;
  if (c.added.size() <= c.removed) {
    std::copy(c.added.begin(), c.added.end(), at);
    nodes.erase(at + static_cast<std::ptrdiff_t>(c.added.size()), at + c.removed);
  } else {
    std::copy(c.added.begin(), c.added.begin() + c.removed, at);
    nodes.insert(at + c.removed, c.added.begin() + c.removed, c.added.end());
  }
  return {};
}

// The nodes of a value we wrote, placed at text offset `at` and node index `first`.
std::vector<Node> index_value(std::string_view value_text, std::size_t at, Id first,
                              std::uint32_t budget, Id parent) {
  std::vector<Node> added;
  ParseOptions strict{false, false, budget};
  auto indexed = detail::parse_into(value_text, strict, budget, added);
  VC_ASSERT(indexed, "the editor wrote a value it cannot read");
  const auto base = static_cast<std::uint32_t>(at);
  for (Node& nd : added) {
    nd.begin += base;
    nd.end += base;
    if (nd.key != no_node) nd.key += base;
    if (nd.key_end != no_node) nd.key_end += base;
    if (nd.comma != no_node) nd.comma += base;
    nd.parent = nd.parent == no_node ? parent : nd.parent + first;
  }
  return added;
}

std::uint32_t level_budget(const Tree& tree, std::uint32_t depth) {
  const std::uint32_t max = tree.options().max_depth;
  return depth >= max ? 0 : max - depth;
}

Unexpected<Error> too_deep(std::size_t offset, std::uint32_t max) {
  return Unexpected(Error{Error::Kind::too_deep, offset,
                          "the value would nest deeper than " + std::to_string(max) + " levels"});
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool all_blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

Id last_child(const Tree& tree, Id container) {
  Id last = no_node;
  for (Id c = tree.first_child(container); c != no_node; c = tree.next_sibling(c)) last = c;
  return last;
}

// Just after the line break that ends the line of `pos` when only blanks come before it
// and it lies before `end`; npos when a token, a comment or `end` comes first.
std::size_t after_blank_line_end(std::string_view text, std::size_t pos, std::size_t end) {
  const std::size_t brk = text.find_first_not_of(" \t", pos);
  return brk < end && detail::is_line_break(text[brk]) ? detail::after_line_break(text, brk) : npos;
}

// Appending to an object without members: it becomes multi-line first. Comments already
// inside stay above the new member. `close` is what must follow the new member.
void open_empty_object(const Tree& tree, Id object, const detail::Style& style, Change& c,
                       std::string& indent, std::string& close) {
  const std::string_view text = tree.text();
  const Node& obj = tree.node(object);
  const std::string base(detail::line_indent(text, obj.begin));
  const std::size_t inner_begin = obj.begin + 1;
  const std::size_t inner_end = obj.end - 1;

  // The last comment inside, and the indentation of the last one that stands on a line
  // of its own (only blanks and one-line block comments before it). One pass.
  std::size_t last_comment_end = npos;
  std::size_t comment_line = npos;
  std::size_t line = npos;  // start of the current line, once a line break was seen
  bool clean = false;       // nothing but blanks and one-line block comments on it so far
  for (std::size_t i = inner_begin; i < inner_end;) {
    const char ch = text[i];
    if (ch == '\n' || ch == '\r') {
      i = detail::after_line_break(text, i);
      line = i;
      clean = true;
    } else if (ch == '/') {
      const std::size_t end = detail::comment_end(text, i);
      if (clean && line != npos) comment_line = line;
      if (text[i + 1] == '/' || has_line_break(text.substr(i, end - i))) clean = false;
      i = end;
      last_comment_end = end;
    } else {
      ++i;
    }
  }
  const std::string comment_indent(comment_line != npos ? detail::line_indent(text, comment_line) : "");
  indent = !comment_indent.empty() ? comment_indent : detail::join({base, style.unit});
  if (last_comment_end != npos) {
    const detail::LineTail tail = detail::line_tail(text, last_comment_end);
    if (tail.stop < inner_end && detail::is_line_break(text[tail.stop])) {
      // After the last comment's line break: that line stays as it was, blanks after
      // the comment included.
      c.a = c.b = detail::after_line_break(text, tail.stop);
      c.with = indent;
      close = std::string(style.newline);
      return;
    }
  }
  // The member gets a line of its own, and so does the closing brace.
  c.a = last_comment_end != npos ? last_comment_end : inner_begin;
  c.b = inner_end;
  close = detail::join({style.newline, base});
  if (last_comment_end == npos) {
    // A brace whose line already ends inside the object keeps that line as it was (blanks
    // after the brace, a lone CR); the member and the closing brace get lines of their own.
    if (const std::size_t kept = after_blank_line_end(text, inner_begin, inner_end); kept != npos) {
      c.a = kept;
      c.with = indent;
      return;
    }
  }
  c.with = detail::join({style.newline, indent});
}

// A container replaced by one written over several lines: where the old one's opening
// line already ended inside it, that line stays as it was (blanks after the bracket, a
// lone CR) instead of taking the new text's line break.
void keep_opening_line(std::string_view text, const Node& old, const detail::Style& style, std::string& with) {
  if (old.kind != Kind::object && old.kind != Kind::array) return;
  const std::string_view nl = style.newline;
  if (with.size() < 1 + nl.size() || (with[0] != '{' && with[0] != '[') || with.compare(1, nl.size(), nl) != 0) return;
  const std::size_t after = after_blank_line_end(text, old.begin + 1, old.end - 1);
  if (after == npos) return;
  with.replace(1, nl.size(), text.substr(old.begin + 1, after - (old.begin + 1)));
}

}  // namespace

Expected<Id, Error> replace_value(Tree& tree, Id id, const Json& value) {
  VC_ASSERT(id < tree.node_count(), "replace_value: no such node");
  const Node old = tree.node(id);
  const std::uint32_t budget = level_budget(tree, tree.depth(id));
  if (detail::deeper_than(value, budget)) return too_deep(old.begin, tree.options().max_depth);

  TreeAccess::fix_newline(tree);
  const std::string_view text = tree.text();
  const Id container = old.parent;
  const detail::Style style = detail::detect_style(tree, container);
  // The root and items on lines of their own get multi-line values; items of a
  // container written on one line get one-line values.
  bool multiline = true;
  std::string indent;
  if (container == no_node) {
    indent = std::string(detail::line_indent(text, old.begin));
  } else {
    const std::size_t line =
        detail::own_line_start(text, detail::gap_begin(tree, id), detail::item_start(old));
    multiline = line != npos;
    if (multiline) indent = std::string(detail::line_indent(text, line));
  }

  Change c;
  c.a = old.begin;
  c.b = old.end;
  detail::write_value(c.with, value, style, indent, multiline);
  keep_opening_line(text, old, style, c.with);
  c.first = id;
  c.removed = old.span;
  c.owner = container;
  c.added = index_value(c.with, c.a, id, budget, container);
  Node& top = c.added.front();
  top.key = old.key;
  top.key_end = old.key_end;
  if (old.comma != no_node) {
    top.comma = old.comma + static_cast<std::uint32_t>(c.with.size() - (old.end - old.begin));
  }
  if (auto applied = apply(tree, std::move(c)); !applied) return Unexpected(applied.error());
  return id;
}

Expected<Id, Error> append_member(Tree& tree, Id object, std::string_view name, const Json& value) {
  VC_ASSERT(object < tree.node_count() && tree.kind(object) == Kind::object,
            "append_member: not an object");
  const std::uint32_t budget = level_budget(tree, tree.depth(object) + 1);
  const Node obj = tree.node(object);
  if (detail::deeper_than(value, budget)) return too_deep(obj.begin, tree.options().max_depth);

  TreeAccess::fix_newline(tree);
  const std::string_view text = tree.text();
  const detail::Style style = detail::detect_style(tree, object);
  const Id last = last_child(tree, object);

  Change c;
  std::string indent;
  bool multiline = true;
  bool trailing_comma = false;
  Id comma_for = no_node;  // the member that gets a separating comma at `c.a`
  std::string close;       // text after the new member inside the span

  if (last == no_node) {
    open_empty_object(tree, object, style, c, indent, close);
  } else {
    const Node& l = tree.node(last);
    const std::size_t line = detail::own_line_start(text, detail::gap_begin(tree, last), l.key);
    multiline = line != npos;
    if (multiline) {
      indent = std::string(detail::line_indent(text, line));
      // After the last member and whatever follows it on its line.
      const std::size_t after = l.comma != no_node ? l.comma + 1 : l.end;
      const detail::LineTail tail = detail::line_tail(text, after);
      const bool at_eol = tail.stop < text.size() && detail::is_line_break(text[tail.stop]);
      // The new line goes after the last member's line break, so that the comments and
      // blanks after the member stay on its line.
      const std::size_t q = at_eol ? detail::after_line_break(text, tail.stop) : tail.content_end;
      if (l.comma == no_node) {
        c.a = l.end;
        c.b = q;
        c.with = detail::join({",", text.substr(l.end, q - l.end)});
        comma_for = last;
      } else {
        c.a = c.b = q;
        trailing_comma = true;
      }
      if (at_eol) {
        close = style.newline;
      } else {
        c.with += style.newline;
      }
      c.with += indent;
    } else if (l.comma == no_node) {
      c.a = c.b = l.end;
      c.with = std::string(style.comma);
      comma_for = last;
    } else {
      c.a = c.b = l.comma + 1;
      c.with = std::string(style.comma.substr(1));
      trailing_comma = true;
    }
  }

  const std::size_t key_at = c.with.size();
  detail::write_string(c.with, name);
  const std::size_t key_end = c.with.size();
  c.with += style.colon;
  const std::size_t value_at = c.with.size();
  detail::write_value(c.with, value, style, indent, multiline);
  const std::size_t value_end = c.with.size();
  if (trailing_comma) c.with += ',';
  c.with += close;

  const Id first = object + obj.span;
  c.first = first;
  c.removed = 0;
  c.owner = object;
  c.added = index_value(std::string_view(c.with).substr(value_at, value_end - value_at),
                        c.a + value_at, first, budget, object);
  Node& top = c.added.front();
  top.key = static_cast<std::uint32_t>(c.a + key_at);
  top.key_end = static_cast<std::uint32_t>(c.a + key_end);
  if (trailing_comma) top.comma = static_cast<std::uint32_t>(c.a + value_end);
  const std::size_t comma_at = c.a;
  if (auto applied = apply(tree, std::move(c)); !applied) return Unexpected(applied.error());
  if (comma_for != no_node) TreeAccess::nodes(tree)[comma_for].comma = static_cast<std::uint32_t>(comma_at);
  return first;
}

Expected<Id, Error> set_member(Tree& tree, Id object, std::string_view name, const Json& value) {
  const Id member = tree.find_member(object, name);
  if (member != no_node) return replace_value(tree, member, value);
  return append_member(tree, object, name, value);
}

namespace {

// A lone CR ends a line comment and starts a line for the editor, but it is no line
// end of either kind. When a removal would bring one right before an LF, the two would
// read as one CR LF, and an empty line below would be lost into it. Taking the LF is not
// enough where blank lines follow (the next LF would join the CR), so the lone CRs in
// front go with the removed text instead: they are whitespace to JSON. A removed line's
// own LF then stays to end the line (and any line comment) they ended, so the blank
// lines below remain.
void keep_lone_cr_apart(std::string_view text, Change& c) {
  if (c.with.starts_with('\n') && c.a > 0 && text[c.a - 1] == '\r') c.with.erase(0, 1);
  if (c.b >= text.size() || text[c.b] != '\n') return;
  const bool cr_before = c.with.empty() ? c.a > 0 && text[c.a - 1] == '\r' : c.with.back() == '\r';
  if (!cr_before) return;
  while (!c.with.empty() && c.with.back() == '\r') c.with.pop_back();
  if (c.with.empty()) {
    while (c.a > 0 && text[c.a - 1] == '\r') --c.a;
  }
  if (c.b - c.a >= 2 && text[c.b - 1] == '\n' && text[c.b - 2] != '\r') --c.b;
}

// Removes one member. It takes its comma and what follows it on its line; when it
// stands on a line of its own, the whole line goes. When it was the last member, the
// comma before it goes instead, so no trailing comma appears where there was none.
void remove_one(Tree& tree, Id object, Id member) {
  const std::string_view text = tree.text();
  const Node m = tree.node(member);
  Id prev = no_node;
  for (Id c = tree.first_child(object); c != member; c = tree.next_sibling(c)) prev = c;

  const std::size_t gap = prev != no_node ? tree.node(prev).comma + 1 : tree.node(object).begin + 1;
  const std::size_t line = detail::own_line_start(text, gap, m.key);
  const std::size_t after = m.comma != no_node ? m.comma + 1 : m.end;
  const detail::LineTail tail = detail::line_tail(text, after);
  const bool at_eol = tail.stop < text.size() && detail::is_line_break(text[tail.stop]);
  const bool whole_line = line != npos && at_eol;
  const std::size_t line_end = at_eol ? detail::after_line_break(text, tail.stop) : npos;

  Change c;
  c.first = member;
  c.removed = m.span;
  c.owner = object;
  if (m.comma != no_node || prev == no_node) {
    c.a = whole_line ? line : m.key;
    c.b = whole_line ? line_end : (m.comma != no_node ? tail.stop : tail.content_end);
  } else {
    // The last member without a trailing comma: the previous member's comma goes too.
    Node& p = TreeAccess::nodes(tree)[prev];
    const std::size_t keep_to = whole_line ? line : m.key;
    std::string_view kept = text.substr(p.comma + 1, keep_to - (p.comma + 1));
    if (!whole_line && all_blank(kept)) kept = {};
    c.a = p.comma;
    c.b = whole_line ? line_end : tail.content_end;
    c.with = std::string(kept);
    p.comma = no_node;
  }
  keep_lone_cr_apart(text, c);
  auto applied = apply(tree, std::move(c));
  VC_ASSERT(applied, "a removal cannot make the text larger");
}

}  // namespace

void settle_line_ends(Tree& tree) {
  std::optional<detail::Unsettled>& unsettled = TreeAccess::unsettled(tree);
  if (!unsettled) return;
  const detail::Unsettled u = std::move(*unsettled);
  unsettled.reset();
  const std::string& text = TreeAccess::text(tree);
  // The whole lines around the changed stretch: their bytes before and after it are the
  // same as before the edits.
  const std::size_t lf_before = u.lo == 0 ? npos : text.rfind('\n', u.lo - 1);
  const std::size_t from = lf_before == npos ? 0 : lf_before + 1;
  const std::size_t lf = text.find('\n', u.hi);
  const std::size_t to = lf == npos ? text.size() : lf + 1;
  const std::string before = detail::join({std::string_view(text).substr(from, u.lo - from), u.before,
                                           std::string_view(text).substr(u.hi, to - u.hi)});
  const std::string_view after = std::string_view(text).substr(from, to - from);
  const std::vector<LineEndChange> changes = line_end_changes(before, after, tree.newline());
  if (changes.empty()) return;
  // Line breaks mean nothing to JSON outside strings, which hold none: the settled text
  // reads as the same tree, which a fresh parse indexes.
  std::string settled = detail::join({std::string_view(text).substr(0, from), apply_line_end_changes(after, changes),
                                      std::string_view(text).substr(to)});
  ParseOptions options = tree.options();
  options.newline = tree.newline();
  auto again = parse(std::move(settled), options);
  VC_ASSERT(again, "a text with other line ends no longer parses");
  tree = std::move(*again);
}

bool remove_member(Tree& tree, Id object, std::string_view name) {
  VC_ASSERT(object < tree.node_count(), "remove_member: no such node");
  bool removed = false;
  for (Id m = tree.find_member(object, name); m != no_node; m = tree.find_member(object, name)) {
    remove_one(tree, object, m);
    removed = true;
  }
  return removed;
}

}  // namespace vc::jsonc

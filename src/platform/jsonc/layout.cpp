// Layout detection and the writing of new values.
#include "platform/jsonc/layout.hpp"

#include "platform/base/fatal.hpp"
#include "platform/base/line_ends.hpp"
#include "platform/jsonc/conversion.hpp"
#include "platform/jsonc/lexer.hpp"

namespace vc::jsonc::detail {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool all_blank(std::string_view s) {
  for (char c : s) {
    if (!is_blank(c)) return false;
  }
  return true;
}

// Blanks, one colon, blanks.
bool is_plain_colon(std::string_view s) {
  const std::size_t colon = s.find(':');
  return colon != std::string_view::npos && all_blank(s.substr(0, colon)) &&
         all_blank(s.substr(colon + 1));
}

// Enough containers to find the file's habits without reading a whole large file.
constexpr int containers_to_examine = 256;

// The indentation unit and the name-value spacing the file itself uses: the first
// container whose first item stands on a line of its own, indented deeper than the
// container's line, gives the unit.
void learn_from_file(const Tree& tree, Style& style) {
  const std::string_view text = tree.text();
  bool have_unit = false;
  bool have_colon = false;
  int examined = 0;
  for (Id id = 0; id < tree.node_count() && examined < containers_to_examine; ++id) {
    const Node& nd = tree.node(id);
    if ((nd.kind != Kind::object && nd.kind != Kind::array) || nd.span == 1) continue;
    ++examined;
    const Node& first = tree.node(id + 1);
    if (!have_colon && nd.kind == Kind::object) {
      const std::string_view between = text.substr(first.key_end, first.begin - first.key_end);
      if (is_plain_colon(between)) {
        style.colon = between;
        have_colon = true;
      }
    }
    if (!have_unit) {
      const std::size_t line = own_line_start(text, nd.begin + 1, item_start(first));
      if (line != npos) {
        std::size_t k = line;
        while (k < text.size() && is_blank(text[k])) ++k;
        const std::string_view inner = text.substr(line, k - line);
        const std::string_view outer = line_indent(text, nd.begin);
        if (inner.size() > outer.size() && inner.substr(0, outer.size()) == outer) {
          style.unit = inner.substr(outer.size());
          have_unit = true;
        }
      }
    }
    if (have_unit && have_colon) break;
  }
}

}  // namespace

std::string join(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (std::string_view p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (std::string_view p : parts) out.append(p);
  return out;
}

Style detect_style(const Tree& tree, Id container) {
  Style style;
  const std::string_view text = tree.text();
  style.newline = tree.newline();
  learn_from_file(tree, style);
  if (container == no_node) return style;

  // The container's own items have the last word on spacing.
  Id last = no_node;
  Id before_last = no_node;
  for (Id c = tree.first_child(container); c != no_node; c = tree.next_sibling(c)) {
    before_last = last;
    last = c;
  }
  if (last != no_node) {
    const Node& l = tree.node(last);
    if (l.key != no_node) {
      const std::string_view between = text.substr(l.key_end, l.begin - l.key_end);
      if (is_plain_colon(between)) style.colon = between;
    }
    if (before_last != no_node) {
      const Node& p = tree.node(before_last);
      const std::string_view sep = text.substr(p.comma, item_start(l) - p.comma);
      if (all_blank(sep.substr(1))) style.comma = sep;
      return style;
    }
  }
  if (style.colon == ":") style.comma = ",";
  return style;
}

std::string_view line_indent(std::string_view text, std::size_t pos) {
  std::size_t start = pos == 0 ? 0 : text.find_last_of("\r\n", pos - 1);
  start = start == std::string_view::npos || pos == 0 ? 0 : start + 1;
  std::size_t k = start;
  while (k < text.size() && is_blank(text[k])) ++k;
  return text.substr(start, k - start);
}

std::size_t own_line_start(std::string_view text, std::size_t gap_begin, std::size_t pos) {
  std::size_t line = npos;
  bool clean = false;
  std::size_t i = gap_begin;
  while (i < pos) {
    const char c = text[i];
    if (is_blank(c)) {
      ++i;
    } else if (c == '\n' || c == '\r') {
      i = after_line_break(text, i);
      line = i;
      clean = true;
    } else if (c == '/') {
      const std::size_t end = comment_end(text, i);
      // A block comment that spans lines leaves the token on a line that began inside it.
      if (text[i + 1] == '/' || text.substr(i, end - i).find_first_of("\r\n") != std::string_view::npos) {
        clean = false;
      }
      i = end;
    } else {
      ++i;
      clean = false;
    }
  }
  return line != npos && clean ? line : npos;
}

LineTail line_tail(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  std::size_t content_end = pos;
  for (;;) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '/' && (text[i + 1] == '/' || text[i + 1] == '*')) {
      i = comment_end(text, i);
      content_end = i;
      continue;
    }
    return {content_end, i};
  }
}

std::size_t after_line_break(std::string_view text, std::size_t pos) {
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return pos + 2;
  return pos + 1;
}

std::size_t gap_begin(const Tree& tree, Id id) {
  const Id parent = tree.parent(id);
  if (parent == no_node) return 0;
  Id prev = no_node;
  for (Id c = tree.first_child(parent); c != id; c = tree.next_sibling(c)) prev = c;
  if (prev == no_node) return tree.node(parent).begin + 1;
  VC_ASSERT(tree.node(prev).comma != no_node, "a member without its separating comma");
  return tree.node(prev).comma + 1;
}

bool deeper_than(const Json& value, std::uint32_t budget) {
  if (!value.is_structured()) return false;
  if (budget == 0) return true;
  for (const Json& child : value) {
    if (deeper_than(child, budget - 1)) return true;
  }
  return false;
}

void write_value(std::string& out, const Json& value, const Style& style, const std::string& indent,
                 bool multiline) {
  const bool is_object = value.is_object();
  if (!is_object && !value.is_array()) {
    write_scalar(out, value);
    return;
  }
  if (value.empty()) {
    out += is_object ? "{}" : "[]";
    return;
  }
  out += is_object ? '{' : '[';
  const std::string inner = multiline ? join({indent, style.unit}) : std::string();
  bool first = true;
  auto item = [&](const std::string* name, const Json& v) {
    if (multiline) {
      if (!first) out += ',';
      out += style.newline;
      out += inner;
    } else if (!first) {
      out += style.comma;
    }
    first = false;
    if (name) {
      write_string(out, *name);
      out += style.colon;
    }
    write_value(out, v, style, inner, multiline);
  };
  if (is_object) {
    for (auto it = value.begin(); it != value.end(); ++it) item(&it.key(), it.value());
  } else {
    for (const Json& v : value) item(nullptr, v);
  }
  if (multiline) {
    out += style.newline;
    out += indent;
  }
  out += is_object ? '}' : ']';
}

}  // namespace vc::jsonc::detail

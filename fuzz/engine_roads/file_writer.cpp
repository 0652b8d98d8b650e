/*
 * Turns a Json value into file text by hand, in the look a Style asks for. write_file picks a
 * writer by format, and each writer builds its text with LF line ends and no byte-order mark; both
 * are settled last, over the finished text. The writers share the member order, the scalar
 * spelling and the caller's mark counter. For each marked comment they put behind a root value
 * they also add a Mark to the result, so that the text and the list agree.
 */
#include "engine_roads/file_writer.hpp"

#include <algorithm>

namespace vc::roads {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The list holds pointers into `object`, so it must not outlive it. Json's own order stays unless
// `sorted` is set; names then compare byte by byte, which puts "B" before "a".
std::vector<std::pair<std::string, const Json*>> members(const Json& object, bool sorted) {
  std::vector<std::pair<std::string, const Json*>> list;
  for (auto it = object.begin(); it != object.end(); ++it) list.emplace_back(it.key(), &it.value());
  if (sorted) std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return list;
}

bool is_scalar(const Json& v) { return !v.is_object() && !v.is_array(); }

std::string scalar_text(const Json& v) {
  if (v.is_string()) return quoted_text(v.get<std::string>());
  if (v.is_null()) return "null";
  return v.dump();
}

// Appends one value recursively to a single string. It keeps references to the caller's style,
// predicate, counter and mark list, so it must not outlive them; write_file uses it as a
// temporary.
class JsonWriter {
 public:
  JsonWriter(const Style& style, const std::function<bool(const std::string&)>& markable, int& next_mark,
             std::vector<Mark>& marks)
      : style_(style), markable_(markable), next_mark_(next_mark), marks_(marks) {}

  std::string write(const Json& root) {
    std::string out;
    value(out, root, 0, true);
    return out + "\n";
  }

 private:
  // An indent of 0 means one tab per level: depth 2 gives two tabs, and with an indent of 4 it
  // gives eight spaces.
  std::string pad(int depth) const {
    return style_.indent == 0 ? std::string(static_cast<std::size_t>(depth), '\t')
                              : std::string(static_cast<std::size_t>(depth * style_.indent), ' ');
  }

  // `root` is true only for the outermost call; nested members and elements pass false, which
  // keeps comments at the top level.
  void value(std::string& out, const Json& v, int depth, bool root) {
    if (v.is_object()) return object(out, v, depth, root);
    if (v.is_array()) return array(out, v, depth);
    out += scalar_text(v);
  }

  void object(std::string& out, const Json& v, int depth, bool root) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    if (style_.comments && root) out += pad(depth + 1) + "// settings of mine\n";
    const auto list = members(v, style_.sorted);
    for (std::size_t i = 0; i < list.size(); ++i) {
      out += pad(depth + 1) + quoted_text(list[i].first) + ": ";
      value(out, *list[i].second, depth + 1, false);
      const bool last = i + 1 == list.size();
      if (!last || style_.trailing_commas) out += ',';
      // The mark comes after the comma, because a // comment runs to the end of the line and would
      // swallow a comma written behind it.
      if (style_.comments && root && is_scalar(*list[i].second) && markable_(list[i].first)) {
        // The counter is the caller's and goes on from file to file: if it stands at 7, this
        // comment is note-7 and the next one note-8, so no two share a text.
        const std::string mark = "note-" + std::to_string(next_mark_++);
        out += " // " + mark;
        marks_.push_back({mark, ValuePath{list[i].first}});
      }
      out += '\n';
    }
    out += pad(depth) + "}";
  }

  // Scalars alone go on one line, [1, 2] or with trailing commas [1, 2,]; one object or array
  // among them gives each element its own line. all_of also holds for an empty array, so the empty
  // test must come before the flat one, or trailing commas would make it [,].
  void array(std::string& out, const Json& v, int depth) {
    const bool flat = std::all_of(v.begin(), v.end(), is_scalar);
    if (v.empty()) {
      out += "[]";
      return;
    }
    if (flat) {
      out += '[';
      for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + scalar_text(v[i]);
      out += style_.trailing_commas ? ",]" : "]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < v.size(); ++i) {
      out += pad(depth + 1);
      value(out, v[i], depth + 1, false);
      if (i + 1 < v.size() || style_.trailing_commas) out += ',';
      out += '\n';
    }
    out += pad(depth) + "]";
  }

  const Style& style_;
  const std::function<bool(const std::string&)>& markable_;
  int& next_mark_;
  std::vector<Mark>& marks_;
};

std::string toml_key(const std::string& key) { return bare_toml_key(key) ? key : quoted_text(key); }

// Everything stays on one line, since a TOML 1.0 inline table may not be broken across lines:
// {"a":{"b":1}} becomes { a = { b = 1 } }.
std::string toml_inline(const Json& v) {
  if (v.is_object()) {
    if (v.empty()) return "{}";
    std::string out = "{ ";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      out += (first ? "" : ", ") + toml_key(it.key()) + " = " + toml_inline(it.value());
      first = false;
    }
    return out + " }";
  }
  if (v.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + toml_inline(v[i]);
    return out + "]";
  }
  // TOML has no null, so an empty string is written; it reads back as a string.
  if (v.is_null()) return "\"\"";
  return scalar_text(v);
}

class TomlWriter {
 public:
  TomlWriter(const Style& style, const std::function<bool(const std::string&)>& markable, int& next_mark,
             std::vector<Mark>& marks)
      : style_(style), markable_(markable), next_mark_(next_mark), marks_(marks) {}

  std::string write(const Json& root) {
    std::string out;
    if (style_.comments) out += "# settings of mine\n";
    const auto list = members(root, style_.sorted);
    // Plain values first: after a header they would belong to that table.
    for (const auto& [key, v] : list) {
      // With nesting 1 the tables stay in this loop and become inline values, and the second loop
      // then has nothing to write.
      if (v->is_object() && style_.toml_nesting != 1) continue;
      out += toml_key(key) + " = " + toml_inline(*v);
      if (style_.comments && is_scalar(*v) && markable_(key)) {
        const std::string mark = "note-" + std::to_string(next_mark_++);
        out += "  # " + mark;
        marks_.push_back({mark, ValuePath{key}});
      }
      out += '\n';
    }
    for (const auto& [key, v] : list)
      if (v->is_object() && style_.toml_nesting != 1) tables(out, toml_key(key), *v);
    return out;
  }

 private:
  void tables(std::string& out, const std::string& prefix, const Json& table) {
    // Dotted keys spell out the full path on each line: {"a":{"b":{"c":1}}} gives a.b.c = 1. An
    // empty inner table has no leaf to carry its name, so it is written as {}.
    if (style_.toml_nesting == 2) {
      for (auto it = table.begin(); it != table.end(); ++it) {
        const std::string key = prefix + "." + toml_key(it.key());
        if (it.value().is_object() && !it.value().empty())
          tables(out, key, it.value());
        else
          out += key + " = " + toml_inline(it.value()) + "\n";
      }
      return;
    }
    // A header is written for a table with values of its own, and for an empty one, which would
    // otherwise vanish. A table that holds only tables is implied by their headers:
    // {"a":{"b":{"c":1}}} writes just [a.b].
    bool plain = table.empty();
    for (auto it = table.begin(); it != table.end(); ++it) plain = plain || !it.value().is_object();
    if (plain) {
      out += "\n[" + prefix + "]\n";
      for (auto it = table.begin(); it != table.end(); ++it)
        if (!it.value().is_object()) out += toml_key(it.key()) + " = " + toml_inline(it.value()) + "\n";
    }
    // Sub-tables follow the table's own values, because their headers end its section.
    for (auto it = table.begin(); it != table.end(); ++it)
      if (it.value().is_object()) tables(out, prefix + "." + toml_key(it.key()), it.value());
  }

  const Style& style_;
  const std::function<bool(const std::string&)>& markable_;
  int& next_mark_;
  std::vector<Mark>& marks_;
};

// The empty text is not bare, so it is written as "". A space, a # or a quote also forces quotes.
bool env_bare(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/' || c == ':' || c == '@';
  });
}

std::string write_env(const Json& root, const Style& style, const std::function<bool(const std::string&)>& markable,
                      int& next_mark, std::vector<Mark>& marks) {
  std::string out;
  if (style.comments) out += "# settings of mine\n";
  for (const auto& [key, v] : members(root, style.sorted)) {
    // A value that is not a string is written as its JSON text: true stays bare, while {"x":1}
    // holds characters env_bare refuses and comes out quoted and escaped.
    const std::string text = v->is_string() ? v->get<std::string>() : v->dump();
    out += (style.env_export ? "export " : "") + key + "=";
    out += style.env_quotes || !env_bare(text) ? quoted_text(text) : text;
    if (style.comments && markable(key)) {
      const std::string mark = "note-" + std::to_string(next_mark++);
      out += " # " + mark;
      marks.push_back({mark, ValuePath{key}});
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string quoted_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

bool bare_toml_key(const std::string& key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

Written write_file(ConfigFormat format, const Json& value, const Style& style,
                   const std::function<bool(const std::string&)>& markable, int& next_mark) {
  Written written;
  switch (format) {
    case ConfigFormat::json: written.text = JsonWriter(style, markable, next_mark, written.marks).write(value); break;
    case ConfigFormat::toml: written.text = TomlWriter(style, markable, next_mark, written.marks).write(value); break;
    case ConfigFormat::env: written.text = write_env(value, style, markable, next_mark, written.marks); break;
  }
  written.text = with_bom(with_line_ends(written.text, style.crlf), style.bom);
  return written;
}

// A CR goes only when an LF follows it; a lone CR stays. Mixed breaks come out alike: "a\r\nb\n"
// with crlf gives "a\r\nb\r\n".
std::string with_line_ends(const std::string& text, bool crlf) {
  std::string out;
  // The extra sixteenth is room for added CRs; the string still grows if that is too little.
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF that follows decides
    if (c == '\n' && crlf) out += '\r';
    out += c;
  }
  return out;
}

std::string with_bom(const std::string& text, bool bom) {
  const bool has = text.starts_with(kBom);
  // Text already as asked comes back unchanged, so a second mark is not put in front of the first.
  if (bom == has) return text;
  return bom ? std::string(kBom) + text : text.substr(kBom.size());
}

}  // namespace vc::roads

/*
 * Edits configuration text by searching it as plain text, without parsing it first. spots finds a
 * spelling of the value, walks back over the separator to the key and yields offsets, from which
 * the replace, remove and comment edits cut their new texts; adding and renaming do their own
 * search. These searches know nothing of nesting, strings or comments, so a candidate may change
 * the wrong member or not parse. first_reading_as settles that: it reads the candidates in order
 * and returns the first with the wanted value.
 */
#include "engine_roads/text_edits.hpp"

#include <cctype>

#include "core/doc/json_equality.hpp"
#include "engine_roads/file_values.hpp"
#include "engine_roads/file_writer.hpp"

namespace vc::roads {

namespace {

// Line ends do not count as blank, so the scans built on this stay on one line: a key, its
// separator and its value must share a line to be found.
bool blank(char c) { return c == ' ' || c == '\t'; }

// The spellings of a member name before its separator.
std::vector<std::string> key_spellings(ConfigFormat format, const std::string& key) {
  // Which spelling the file uses is unknown, so TOML gets two: a bare key may also stand quoted
  // there.
  if (format == ConfigFormat::env) return {key};
  if (format == ConfigFormat::toml && bare_toml_key(key)) return {key, quoted_text(key)};
  return {quoted_text(key)};
}

// The spellings of a value after the separator.
std::vector<std::string> value_spellings(ConfigFormat format, const Json& value) {
  // A env value reads as a string however it is written, so the double-quoted, single-quoted and
  // bare forms are tried. For abc inside "abc" the bare form is found too, but spots drops it, as
  // the character after it is a quote.
  if (format == ConfigFormat::env) {
    const std::string s = value.is_string() ? value.get<std::string>() : value.dump();
    return {quoted_text(s), "'" + s + "'", s};
  }
  if (value.is_string()) return {quoted_text(value.get<std::string>())};
  return {value.dump()};
}

char separator(ConfigFormat format) { return format == ConfigFormat::json ? ':' : '='; }

// Where `key` <sep> `value` stands: the start of the key and the end of the value.
struct Spot {
  std::size_t key_at;
  std::size_t value_at;
  std::size_t end;
};

// Works backwards from the value, since the value's end is what an edit needs. In the JSON text
// {"a": 1} the value 1 is found at 6, the separator at 4 and the key at 1, which gives the spot 1,
// 6, 7. Spots come grouped by value spelling, then in text order.
std::vector<Spot> spots(ConfigFormat format, const std::string& text, const std::string& key, const Json& value) {
  std::vector<Spot> found;
  for (const auto& v : value_spellings(format, value)) {
    for (std::size_t at = text.find(v); at != std::string::npos; at = text.find(v, at + 1)) {
      // Without this check the value 4 would be found at the start of 42 and an edit would leave
      // the 2 behind. The end of the text also ends a value.
      const std::size_t end = at + v.size();
      // A bare value must end where the value does.
      if (end < text.size() && !(blank(text[end]) || text[end] == ',' || text[end] == '\r' || text[end] == '\n' ||
                                 text[end] == '}' || text[end] == ']'))
        continue;
      std::size_t j = at;
      while (j > 0 && blank(text[j - 1])) --j;
      if (j == 0 || text[j - 1] != separator(format)) continue;
      --j;
      while (j > 0 && blank(text[j - 1])) --j;
      for (const auto& k : key_spellings(format, key)) {
        if (j < k.size() || text.compare(j - k.size(), k.size(), k) != 0) continue;
        const std::size_t key_at = j - k.size();
        // A JSON key brings its own opening quote, but a bare key can be the tail of a longer one:
        // model also ends review_model. The character before the key, past blanks and an env
        // "export ", must therefore be one after which a key can begin.
        if (format != ConfigFormat::json) {
          // TOML and env: the key begins a line, a table's member list or a dotted key.
          std::size_t b = key_at;
          // This comes before blanks are skipped, because the compared word includes its own
          // trailing space.
          if (format == ConfigFormat::env && b >= 7 && text.compare(b - 7, 7, "export ") == 0) b -= 7;
          while (b > 0 && blank(text[b - 1])) --b;
          if (b > 0 && text[b - 1] != '\n' && text[b - 1] != '{' && text[b - 1] != ',' && text[b - 1] != '.') continue;
        }
        found.push_back({key_at, at, end});
      }
    }
  }
  return found;
}

// One CR LF anywhere decides for the whole text; a text with no line end at all gets LF.
std::string eol_of(const std::string& text) { return text.find("\r\n") != std::string::npos ? "\r\n" : "\n"; }

// A line put in front of the byte-order mark would push the mark into the middle of the file, so
// insertion at the top starts behind its three bytes.
std::size_t after_bom(const std::string& text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

}  // namespace

// An env string comes back raw, without quotes; the edits that write one into a file quote it
// themselves. A TOML object becomes an inline table on one line, with nested objects handled by
// recursion: {"a": {"b": 1}} gives { a = { b = 1 } }.
std::string literal(ConfigFormat format, const Json& value) {
  if (format == ConfigFormat::env) return value.is_string() ? value.get<std::string>() : value.dump();
  if (format == ConfigFormat::toml && value.is_object()) {
    std::string out = "{ ";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      out += (first ? "" : ", ") + (bare_toml_key(it.key()) ? it.key() : quoted_text(it.key())) + " = " +
             literal(format, it.value());
      first = false;
    }
    return out + " }";
  }
  if (value.is_string()) return quoted_text(value.get<std::string>());
  return value.dump();
}

// Returns up to three JSON candidates, or two for TOML and env, and none for a JSON text without
// an opening brace.
std::vector<std::string> with_root_member(ConfigFormat format, const std::string& text, const std::string& key,
                                          const Json& value) {
  const std::string eol = eol_of(text);
  std::vector<std::string> out;
  if (format == ConfigFormat::json) {
    const std::size_t open = text.find('{');
    if (open == std::string::npos) return out;
    const std::string member = quoted_text(key) + ": " + literal(format, value);
    // The new member goes first and brings the comma that parts it from the old first member.
    out.push_back(text.substr(0, open + 1) + eol + "  " + member + "," + text.substr(open + 1));
    const std::size_t close = text.rfind('}');
    if (close != std::string::npos && close > open) {
      // Two forms of adding at the end: this one brings a comma for the member before it, the next
      // one brings none and suits an empty object or a last member that already ends in a comma.
      out.push_back(text.substr(0, close) + "," + eol + "  " + member + eol + text.substr(close));
      out.push_back(text.substr(0, close) + "  " + member + eol + text.substr(close));
    }
    return out;
  }
  const std::string line = (format == ConfigFormat::toml && !bare_toml_key(key) ? quoted_text(key) : key) +
                           (format == ConfigFormat::toml ? " = " : "=") +
                           (format == ConfigFormat::env && !value.is_string() ? value.dump()
                            : format == ConfigFormat::env ? quoted_text(value.get<std::string>())
                                                          : literal(format, value));
  const std::size_t start = after_bom(text);
  // In TOML the top is the place sure to be in the root table. The end of the file belongs to the
  // last table header, if there is one, and then the second candidate reads as a member of that
  // table.
  out.push_back(text.substr(0, start) + line + eol + text.substr(start));
  std::string end = text;
  // Without this the new line would run on from an unfinished last line.
  if (!end.empty() && end.back() != '\n') end += eol;
  out.push_back(end + line + eol);
  return out;
}

std::vector<std::string> with_value_replaced(ConfigFormat format, const std::string& text, const std::string& key,
                                             const Json& old, const Json& now) {
  std::vector<std::string> out;
  std::string written = literal(format, now);
  if (format == ConfigFormat::env && now.is_string()) written = quoted_text(now.get<std::string>());
  // Just the value's bytes are swapped; the key, the spacing, a following comma and any comment
  // stay as they were.
  for (const auto& s : spots(format, text, key, old))
    out.push_back(text.substr(0, s.value_at) + written + text.substr(s.end));
  return out;
}

std::vector<std::string> without_member(ConfigFormat format, const std::string& text, const std::string& key,
                                        const Json& old) {
  std::vector<std::string> out;
  for (const auto& s : spots(format, text, key, old)) {
    std::size_t from = s.key_at;
    std::size_t to = s.end;
    while (to < text.size() && blank(text[to])) ++to;
    // The comma after the member goes with it. When the last JSON member is removed, the comma
    // before it stays, and the reading of the text decides whether that will do.
    if (to < text.size() && text[to] == ',') ++to;
    // Alone on its line: the line goes, its line end too.
    std::size_t line = from;
    while (line > 0 && blank(text[line - 1])) --line;
    if (format == ConfigFormat::env && line >= 7 && text.compare(line - 7, 7, "export ") == 0) line -= 7;
    while (line > 0 && blank(text[line - 1])) --line;
    std::size_t rest = to;
    while (rest < text.size() && blank(text[rest])) ++rest;
    // If something else shares the line, such as another member or a comment, just the member and
    // its comma are cut and the rest of the line is left.
    if ((line == 0 || text[line - 1] == '\n') && (rest == text.size() || text[rest] == '\r' || text[rest] == '\n')) {
      from = line;
      to = rest;
      // CR and LF are taken one by one, so either kind of line end goes whole and no empty line
      // remains.
      if (to < text.size() && text[to] == '\r') ++to;
      if (to < text.size() && text[to] == '\n') ++to;
    }
    out.push_back(text.substr(0, from) + text.substr(to));
  }
  return out;
}

std::vector<std::string> with_key_renamed(ConfigFormat format, const std::string& text, const std::string& key,
                                          const std::string& now) {
  std::vector<std::string> out;
  const std::string written = format == ConfigFormat::toml && bare_toml_key(now) ? now : quoted_text(now);
  for (const auto& k : key_spellings(format, key)) {
    for (std::size_t at = text.find(k); at != std::string::npos; at = text.find(k, at + 1)) {
      std::size_t j = at + k.size();
      while (j < text.size() && blank(text[j])) ++j;
      // A member name before its separator, or a table header's last part.
      const bool member = j < text.size() && text[j] == separator(format);
      // In TOML the key may be the last part of a header, as b in [a.b]. A quoted string that
      // closes an array passes this test too, and is told apart by how the text reads.
      const bool header = j < text.size() && text[j] == ']' && format == ConfigFormat::toml;
      if (!member && !header) continue;
      // A bare key must not be the tail of a longer name: renaming model must leave my_model
      // alone. A quoted spelling needs no such check, as its quote marks where it starts.
      if (k == key && at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_' || text[at - 1] == '-'))
        continue;
      out.push_back(text.substr(0, at) + written + text.substr(at + k.size()));
    }
  }
  return out;
}

std::vector<std::string> with_comment_after(ConfigFormat format, const std::string& text, const std::string& key,
                                            const Json& value, const std::string& comment) {
  std::vector<std::string> out;
  const std::string mark = format == ConfigFormat::json ? " // " + comment : "  # " + comment;
  for (const auto& s : spots(format, text, key, value)) {
    // Passing the comma keeps it out of the comment. The comment then lands before the line end,
    // ahead of the CR in a CR LF file.
    std::size_t end = s.end;
    while (end < text.size() && (blank(text[end]) || text[end] == ',')) ++end;
    if (end < text.size() && text[end] != '\r' && text[end] != '\n') continue;  // something else follows on the line
    out.push_back(text.substr(0, end) + mark + text.substr(end));
  }
  return out;
}

// Gives nothing when there is no closing brace, the object is empty or a comma already stands
// there. Blanks and line ends before the brace are passed over, so the comma sits right behind the
// last member.
std::optional<std::string> with_trailing_comma(const std::string& text) {
  const std::size_t close = text.rfind('}');
  if (close == std::string::npos) return std::nullopt;
  std::size_t j = close;
  while (j > 0 && (blank(text[j - 1]) || text[j - 1] == '\n' || text[j - 1] == '\r')) --j;
  if (j == 0 || text[j - 1] == ',' || text[j - 1] == '{') return std::nullopt;
  return text.substr(0, j) + "," + text.substr(j);
}

// Texts that do not read are passed over, and among several that match the earliest wins, so the
// order in which an edit lists its candidates is its order of preference.
std::optional<std::string> first_reading_as(ConfigFormat format, const std::vector<std::string>& texts, const Json& want) {
  for (const auto& t : texts) {
    auto value = read_value(format, t);
    if (value && json_equal(*value, want)) return t;
  }
  return std::nullopt;
}

}  // namespace vc::roads

#include "core/doc/env_lines.hpp"

#include <algorithm>

#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

bool ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool bare_value_char(char c) {
  switch (c) {
    case '-': case '_': case '.': case '/': case ':': case '@': case '+': case '=': case ',':
      return true;
    default:
      return ascii_alnum(c);
  }
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  for (;;) {
    const std::size_t at = s.find(from, i);
    if (at == std::string::npos) break;
    out.append(s, i, at - i);
    out.append(to);
    i = at + from.size();
  }
  out.append(s, i, std::string::npos);
  s = std::move(out);
}

// What lies between a pair of quotes: single quotes hold their text literally; in
// double quotes \" stands for " and then \\ for \.
std::string unquote(std::string_view quoted) {
  std::string v(quoted.substr(1, quoted.size() - 2));
  if (quoted.front() == '"') {
    replace_all(v, "\\\"", "\"");
    replace_all(v, "\\\\", "\\");
  }
  return v;
}

// The length of a quoted value at the start of `text` that a comment follows (white
// space, then "#"), as shells and dotenv read `KEY="value" # note`; 0 when the text is
// not of that form. In double quotes a backslash escapes the character after it.
std::size_t quoted_before_comment(std::string_view text) {
  const char quote = text.front();
  if (quote != '"' && quote != '\'') return 0;
  std::size_t close = 1;
  for (; close < text.size() && text[close] != quote; ++close) {
    if (quote == '"' && text[close] == '\\') ++close;
  }
  if (close >= text.size()) return 0;
  const std::string_view rest = text.substr(close + 1);
  const std::size_t hash = rest.find_first_not_of(" \t");
  if (hash == 0 || hash == std::string_view::npos || rest[hash] != '#') return 0;
  return close + 1;
}

std::string value_of(std::string_view text, QuotedComment quoted_comment) {
  if (quoted_comment == QuotedComment::value && !text.empty()) {
    if (const std::size_t n = quoted_before_comment(text); n > 0) return unquote(text.substr(0, n));
  }
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
    return unquote(text);
  }
  const std::size_t comment = text.find(" #");
  return std::string(trim_trailing_white_space(text.substr(0, comment)));
}

}  // namespace

bool is_env_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!ascii_alnum(c) && c != '_') return false;
  return true;
}

std::optional<EnvVariable> parse_env_line(std::string_view line, QuotedComment quoted_comment) {
  std::string_view rest = trim_leading_white_space(line);
  if (rest.size() >= 7 && rest.starts_with("export ")) rest.remove_prefix(7);
  const std::size_t eq = rest.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = trim_white_space(rest.substr(0, eq));
  if (!is_env_key(key)) return std::nullopt;  // also refuses "#KEY"
  return EnvVariable{std::string(key), value_of(trim_white_space(rest.substr(eq + 1)), quoted_comment)};
}

std::string env_value_text(std::string_view value) {
  bool bare = !value.empty();
  for (char c : value) {
    if (!bare_value_char(c)) {
      bare = false;
      break;
    }
  }
  if (bare) return std::string(value);
  std::string escaped(value);
  replace_all(escaped, "\\", "\\\\");
  replace_all(escaped, "\"", "\\\"");
  return "\"" + escaped + "\"";
}

std::optional<std::size_t> env_find_line(const EnvLines& env, std::string_view name,
                                         EnvLineSearch& search) {
  const std::size_t end = std::min(search.end, env.lines.size());
  while (search.next < end) {
    const std::size_t at = search.next++;
    const auto var = parse_env_line(env.lines[at]);
    if (var && var->key == name) return at;
  }
  return std::nullopt;
}

}  // namespace vc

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

std::string value_of(std::string_view text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    return std::string(text.substr(1, text.size() - 2));
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string v(text.substr(1, text.size() - 2));
    replace_all(v, "\\\"", "\"");
    replace_all(v, "\\\\", "\\");
    return v;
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

std::optional<EnvVariable> parse_env_line(std::string_view line) {
  std::string_view rest = trim_leading_white_space(line);
  if (rest.size() >= 7 && rest.starts_with("export ")) rest.remove_prefix(7);
  const std::size_t eq = rest.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = trim_white_space(rest.substr(0, eq));
  if (!is_env_key(key)) return std::nullopt;  // also refuses "#KEY"
  return EnvVariable{std::string(key), value_of(trim_white_space(rest.substr(eq + 1)))};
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

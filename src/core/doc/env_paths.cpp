// Variables over env lines: the later definition wins a read; a write keeps the last
// definition's place and drops the earlier ones.
#include <limits>

#include "core/doc/format_paths.hpp"

namespace vc::doc_detail {
namespace {

std::vector<std::size_t> lines_defining(const EnvLines& env, std::string_view name) {
  std::vector<std::size_t> found;
  EnvLineSearch search{0, env.lines.size()};
  while (auto at = env_find_line(env, name, search)) found.push_back(*at);
  return found;
}

void erase_lines(EnvLines& env, const std::vector<std::size_t>& sorted) {
  // One pass, so a file that repeats a name many times costs no more than one copy.
  std::size_t out = 0, k = 0;
  for (std::size_t i = 0; i < env.lines.size(); ++i) {
    if (k < sorted.size() && sorted[k] == i) {
      ++k;
      continue;
    }
    if (out != i) env.lines[out] = std::move(env.lines[i]);
    ++out;
  }
  env.lines.resize(out);
}

// The last definition of `name` becomes `line`, earlier ones go; without one, `line` is
// appended. Its line end is settled with the whole change.
void place_line(EnvLines& env, const std::string& name, std::string line) {
  std::vector<std::size_t> found = lines_defining(env, name);
  if (found.empty()) {
    env.lines.push_back(std::move(line));
    return;
  }
  env.lines[found.back()] = std::move(line);
  found.pop_back();
  erase_lines(env, found);
}

}  // namespace

std::optional<Json> env_get(const EnvLines& env, const KeyPath& path) {
  if (path.size() != 1) return std::nullopt;
  for (std::size_t i = env.lines.size(); i-- > 0;) {
    auto var = parse_env_line(env.lines[i]);
    if (var && var->key == path[0]) return Json(std::move(var->value));
  }
  return std::nullopt;
}

Expected<void, DocError> env_set(EnvLines& env, const KeyPath& path, const Json& value) {
  if (path.size() != 1 || !value.is_string()) return Unexpected(DocError::blocked(path.back()));
  const std::string& name = path[0];
  const std::string& text = value.get_ref<const std::string&>();
  // A line that would not read back as this variable with this value is refused
  // rather than written: a name outside the variable-name set, or a line break.
  if (!is_env_key(name) || text.find('\n') != std::string::npos) {
    return Unexpected(DocError::blocked(name));
  }
  place_line(env, name, name + "=" + env_value_text(text));
  return {};
}

Expected<void, DocError> env_set_line(EnvLines& env, const std::string& name, std::string_view line) {
  const auto defines = parse_env_line(line);
  if (!defines || defines->key != name || line.find('\n') != std::string_view::npos || line.ends_with('\r')) {
    return Unexpected(DocError::blocked(name));
  }
  place_line(env, name, std::string(line));
  return {};
}

void env_remove(EnvLines& env, const KeyPath& path) {
  if (path.size() != 1) return;
  erase_lines(env, lines_defining(env, path[0]));
}

}  // namespace vc::doc_detail

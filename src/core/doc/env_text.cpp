#include "core/doc/env_text.hpp"

#include <algorithm>

#include "platform/base/line_ends.hpp"

namespace vc {

std::string env_text(const EnvLines& env) {
  std::size_t size = 0;
  for (const auto& line : env.lines) size += line.size() + 1;
  std::string out;
  out.reserve(size);
  for (const auto& line : env.lines) {
    out += line;
    out += '\n';
  }
  return out;
}

void settle_env_line_ends(EnvLines& env, std::string_view before, std::string_view newline) {
  const std::string after = env_text(env);
  const std::vector<LineEndChange> changes = line_end_changes(before, after, newline);
  if (changes.empty()) return;
  // Every line is followed by its LF; a CR given or taken is the last byte of its line.
  std::size_t line = 0, at = 0;
  for (const LineEndChange& c : changes) {
    line += static_cast<std::size_t>(std::count(after.begin() + static_cast<std::ptrdiff_t>(at),
                                                after.begin() + static_cast<std::ptrdiff_t>(c.lf), '\n'));
    at = c.lf;
    std::string& text = env.lines[line];
    if (c.cr) text += '\r';
    else text.pop_back();
  }
}

}  // namespace vc

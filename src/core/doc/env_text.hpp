// The text of env lines, and the line ends a change of them settles on.
#pragma once

#include <string>
#include <string_view>

#include "core/doc/env_lines.hpp"

namespace vc {

// The lines joined, each followed by an LF (a line that ended in CR LF holds the CR).
std::string env_text(const EnvLines& env);

// Gives each line that a change of the lines wrote or changed the end the line-end rule
// picks (platform/base/line_ends.hpp), against `before`, the text before the change.
void settle_env_line_ends(EnvLines& env, std::string_view before, std::string_view newline);

}  // namespace vc

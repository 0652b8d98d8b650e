// The line the diagnostics upload writes before it reads the log: the version and the
// state of every tool.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/diag/logger.hpp"

namespace vc {

// A tool's state word: its flag word when a flag is set, else "connected", else
// "installed", else "missing".
std::string upload_tool_state(const std::optional<std::string>& flag_word, bool connected, bool installed);

// version=1.1.0, then one field per tool code in catalogue order (cc ... ds) holding the
// word `state_of` gives for it.
LogFields upload_environment_fields(const std::function<std::string(std::string_view tool)>& state_of);

}  // namespace vc

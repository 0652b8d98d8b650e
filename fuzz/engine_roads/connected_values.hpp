// What a tool's files hold once the application has connected it, by the oracle's table:
// the key, the service's address and the chosen model at the places the tool reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine_roads/value_path.hpp"

namespace vc::roads {

// What the files (values in catalogue order, none for a missing or unreadable file) lack
// of a connection with `key` and, when given, `model`; none when nothing is lacking.
std::optional<std::string> missing_ours(std::size_t tool, const std::vector<std::optional<Json>>& values,
                                        const std::string& key, const std::optional<std::string>& model);

}  // namespace vc::roads

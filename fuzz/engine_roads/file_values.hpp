// What a file holds, read as the tool reads it: the whole JSON, TOML or env value.
#pragma once

#include <optional>
#include <string>

#include "core/doc/config_format.hpp"
#include "engine_roads/value_path.hpp"
#include "platform/base/expected.hpp"

namespace vc::roads {

// The value of a file's bytes: an object for every format (env: the variables, a later
// definition winning). The error is a short reason.
Expected<Json, std::string> read_value(ConfigFormat format, const std::string& bytes);

// The value of a file that may be missing: none for no file or one that cannot be read.
std::optional<Json> read_value_or_none(ConfigFormat format, const std::optional<std::string>& bytes);

}  // namespace vc::roads

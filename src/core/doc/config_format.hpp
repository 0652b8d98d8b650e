#pragma once

#include <optional>
#include <string_view>

namespace vc {

// The format of a configuration file, fixed by the tool catalogue, never guessed.
enum class ConfigFormat { json, toml, env };

inline const char* config_format_word(ConfigFormat f) {
  switch (f) {
    case ConfigFormat::json: return "json";
    case ConfigFormat::toml: return "toml";
    case ConfigFormat::env: return "env";
  }
  return "json";
}

inline std::optional<ConfigFormat> config_format_from_word(std::string_view w) {
  if (w == "json") return ConfigFormat::json;
  if (w == "toml") return ConfigFormat::toml;
  if (w == "env") return ConfigFormat::env;
  return std::nullopt;
}

}  // namespace vc

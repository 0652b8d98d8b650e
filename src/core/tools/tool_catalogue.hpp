// The fixed knowledge of the ten tools: their codes, the help each gets, and where
// each keeps the configuration files we edit. Every call looks at the disk afresh.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/doc/config_format.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

// Catalogue order, which every list of tools follows.
inline constexpr std::array<std::string_view, 10> kToolCodes = {"cc", "cx", "oc", "cd", "km",
                                                                "gm", "wb", "ch", "ag", "ds"};

enum class ToolKind { write, import, guide };

// A code outside the catalogue counts as write (it has no detection rule and no files).
ToolKind tool_kind(std::string_view code);
const char* tool_kind_word(ToolKind kind);

struct ConfigFile {
  std::filesystem::path path;
  ConfigFormat format = ConfigFormat::json;
  bool operator==(const ConfigFile&) const = default;
};

// The tool's files in their fixed order; a file that does not exist is listed all the
// same, since connecting creates it. Empty for ch, ag, ds and unknown codes.
std::vector<ConfigFile> tool_config_files(const ToolEnv& env, std::string_view code);

// Where Claude Desktop keeps its configuration for an outside inference provider.
std::filesystem::path claude_3p_dir(const ToolEnv& env);

// An override replaces the default folder only when it is absolute: a relative one would
// resolve against whatever folder the process happens to run in.
std::filesystem::path override_or(const std::optional<std::filesystem::path>& override_dir,
                                  std::filesystem::path fallback);

}  // namespace vc

// The endpoint a tool's own configuration names now, for telling whether the tool is
// already set up for another service.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/tools/tool_env.hpp"

namespace vc {

struct CurrentProvider {
  enum class Kind {
    base_url,       // a base URL, to be judged by its host
    provider_name,  // a Codex provider without a base URL: another service as it stands
  };
  Kind kind = Kind::base_url;
  std::string text;
  bool operator==(const CurrentProvider&) const = default;
};

// Each file is read afresh in its catalogue format; a file that does not load, or a
// value that is not a string, gives none. OpenCode, Kimi Code, WorkBuddy and tools
// without files never name one.
std::optional<CurrentProvider> current_provider(const ToolEnv& env, std::string_view tool);

}  // namespace vc

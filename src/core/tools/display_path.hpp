// The form of a path shown to the user and written to logs: a leading home folder
// becomes "~/". Never parsed back into a path.
#pragma once

#include <filesystem>
#include <string>

#include "core/tools/tool_env.hpp"

namespace vc {

// The home folder is compared component by component, so /home/mex is not under /home/me.
std::string display_path(const std::filesystem::path& home, const std::filesystem::path& path);

inline std::string display_path(const ToolEnv& env, const std::filesystem::path& path) {
  return display_path(env.home, path);
}

}  // namespace vc

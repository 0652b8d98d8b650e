// The tool catalogue's view of the application state.
#pragma once

#include "core/tools/tool_env.hpp"
#include "lib/app.hpp"

namespace vc {

ToolEnv tool_env(const App& app);

}  // namespace vc

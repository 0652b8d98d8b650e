#include "lib/tool_env.hpp"

namespace vc {

ToolEnv tool_env(const App& app) {
  return ToolEnv{.home = app.home,
                 .local_data_dir = app.local_data_dir,
                 .path_dirs = app.path_dirs,
                 .app_dirs = app.app_dirs,
                 .claude_config_dir = app.claude_config_dir,
                 .codex_home = app.codex_home,
                 .xdg_config_home = app.xdg_config_home,
                 .claude_user_data_dir = app.claude_user_data_dir,
                 .kimi_code_home = app.kimi_code_home,
                 .dsh_home = app.dsh_home,
                 .brand = app.brand ? app.brand : &brand(),
                 .system_root = system_root()};
}

}  // namespace vc

#include "lib/tool_env.hpp"

#include <gtest/gtest.h>

namespace vc {
namespace {

namespace fs = std::filesystem;

TEST(ToolEnvFromApp, CarriesFoldersOverridesAndBrand) {
  App app;
  app.home = "/home/me";
  app.local_data_dir = "/home/me/Library/Application Support";
  app.path_dirs = {"/a", "", "/b"};
  app.app_dirs = {"/Applications", "/home/me/Applications"};
  app.claude_config_dir = fs::path("/o/cc");
  app.codex_home = fs::path("/o/cx");
  app.xdg_config_home = fs::path("/o/xdg");
  app.claude_user_data_dir = fs::path("/o/cd");
  app.kimi_code_home = fs::path("/o/km");
  app.dsh_home = fs::path("/o/ds");
  app.brand = &brand();

  const ToolEnv env = tool_env(app);
  EXPECT_EQ(env.home, app.home);
  EXPECT_EQ(env.local_data_dir, app.local_data_dir);
  EXPECT_EQ(env.path_dirs, app.path_dirs);
  EXPECT_EQ(env.app_dirs, app.app_dirs);
  EXPECT_EQ(env.claude_config_dir, app.claude_config_dir);
  EXPECT_EQ(env.codex_home, app.codex_home);
  EXPECT_EQ(env.xdg_config_home, app.xdg_config_home);
  EXPECT_EQ(env.claude_user_data_dir, app.claude_user_data_dir);
  EXPECT_EQ(env.kimi_code_home, app.kimi_code_home);
  EXPECT_EQ(env.dsh_home, app.dsh_home);
  EXPECT_EQ(env.brand, &brand());
  EXPECT_EQ(env.system_root, system_root());
}

}  // namespace
}  // namespace vc

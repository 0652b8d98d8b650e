// What the tool catalogue, detection and plans read of the application state: the
// folders, the search path and the directory overrides, fixed for the run.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/brand/brand.hpp"

namespace vc {

struct ToolEnv {
  std::filesystem::path home;
  std::filesystem::path local_data_dir;  // the user's Library/Application Support
  std::vector<std::filesystem::path> path_dirs;
  std::vector<std::filesystem::path> app_dirs;
  // Directory overrides; only absolute folders are ever used.
  std::optional<std::filesystem::path> claude_config_dir;
  std::optional<std::filesystem::path> codex_home;
  std::optional<std::filesystem::path> xdg_config_home;
  std::optional<std::filesystem::path> claude_user_data_dir;
  std::optional<std::filesystem::path> kimi_code_home;
  std::optional<std::filesystem::path> dsh_home;
  const Brand* brand = &vc::brand();
  // The folder under which fixed system-wide paths (an administrator's managed
  // configuration) are looked up: "/" except in tests.
  std::filesystem::path system_root = "/";
  bool operator==(const ToolEnv&) const = default;
};

}  // namespace vc

// What start-up reads from the process environment, gathered once so the folder rules
// can be tested with any values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vc {

struct AppEnvironment {
  std::optional<std::string> home;           // $HOME
  std::optional<std::string> passwd_home;    // the user database's home folder
  std::optional<std::string> path;           // $PATH (unset: none)
  std::optional<std::string> claude_config_dir, codex_home, xdg_config_home, claude_user_data_dir,
      kimi_code_home, dsh_home;
};

AppEnvironment read_process_environment();

// $HOME when set and not empty, else the user database's entry; none when neither gives one.
std::optional<std::filesystem::path> home_folder(const AppEnvironment& env);

// PATH's pieces (empty ones kept), the home tool folders, Homebrew's, then the version
// managers' folders in listing order.
std::vector<std::filesystem::path> search_path(const std::optional<std::string>& path_var,
                                               const std::filesystem::path& home,
                                               const std::filesystem::path& app_data_dir);

// An override is taken only when set, not empty and absolute.
std::optional<std::filesystem::path> directory_override(const std::optional<std::string>& value);

}  // namespace vc

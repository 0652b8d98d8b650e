#include "lib/app_environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/tools/dir_listing.hpp"

namespace vc {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

AppEnvironment read_process_environment() {
  AppEnvironment e;
  e.home = env("HOME");
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) e.passwd_home = std::string(pw->pw_dir);
  e.path = env("PATH");
  e.claude_config_dir = env("CLAUDE_CONFIG_DIR");
  e.codex_home = env("CODEX_HOME");
  e.xdg_config_home = env("XDG_CONFIG_HOME");
  e.claude_user_data_dir = env("CLAUDE_USER_DATA_DIR");
  e.kimi_code_home = env("KIMI_CODE_HOME");
  e.dsh_home = env("DSH_HOME");
  return e;
}

std::optional<std::filesystem::path> home_folder(const AppEnvironment& env) {
  if (env.home && !env.home->empty()) return std::filesystem::path(*env.home);
  if (env.passwd_home && !env.passwd_home->empty()) return std::filesystem::path(*env.passwd_home);
  return std::nullopt;
}

std::vector<std::filesystem::path> search_path(const std::optional<std::string>& path_var,
                                               const std::filesystem::path& home,
                                               const std::filesystem::path& app_data_dir) {
  std::vector<std::filesystem::path> dirs;
  if (path_var) {
    size_t start = 0;
    for (;;) {
      size_t colon = path_var->find(':', start);
      dirs.emplace_back(path_var->substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const char* rel : {".local/bin", ".npm-global/bin", ".bun/bin", ".volta/bin", ".opencode/bin",
                          ".claude/local", ".cargo/bin", ".local/share/pnpm", "Library/pnpm", "scoop/shims",
                          ".yarn/bin", ".local/share/mise/shims", ".asdf/shims"})
    dirs.push_back(home / rel);
  dirs.emplace_back("/opt/homebrew/bin");
  dirs.emplace_back("/usr/local/bin");
  for (const auto& e : list_dir_paths(home / ".nvm/versions/node")) dirs.push_back(e / "bin");
  for (const auto& e : list_dir_paths(home / ".local/share/fnm/node-versions")) dirs.push_back(e / "installation/bin");
  for (const auto& e : list_dir_paths(app_data_dir / "nvm")) dirs.push_back(e);
  return dirs;
}

std::optional<std::filesystem::path> directory_override(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace vc

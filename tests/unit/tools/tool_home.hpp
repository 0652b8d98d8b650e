// A throw-away home with its search path and application folders, for tool tests.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/tools/tool_env.hpp"
#include "support/temp_dir.hpp"

namespace vc::test {

namespace fs = std::filesystem;

struct ToolHome {
  TempDir tmp;
  ToolEnv env;

  ToolHome() {
    env.home = tmp / "home";
    env.local_data_dir = env.home / "Library" / "Application Support";
    env.path_dirs = {tmp / "bin1", tmp / "bin2"};
    env.app_dirs = {tmp / "Applications", env.home / "Applications"};
    fs::create_directories(env.home);
  }

  fs::path home(const std::string& rel) const { return env.home / rel; }

  // A file with the given bytes and permission bits, parents created.
  static fs::path touch(const fs::path& p, fs::perms mode = fs::perms(0644), const std::string& bytes = "") {
    write_file(p, bytes);
    fs::permissions(p, mode);
    return p;
  }
  static fs::path folder(const fs::path& p) {
    fs::create_directories(p);
    return p;
  }
  static fs::path link(const fs::path& target, const fs::path& p) {
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return p;
  }
};

// Runs the enclosed checks with the file-system rights of an ordinary user, so that
// permission bits bite even when the tests run as root.
class AsOrdinaryUser {
 public:
  explicit AsOrdinaryUser(const TempDir& tmp) : root_(::geteuid() == 0) {
    if (!root_) return;
    // The temporary folder is private to root; the ordinary user must be able to enter it.
    fs::permissions(tmp.path(), fs::perms(0755));
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
  }
  ~AsOrdinaryUser() {
    if (!root_) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  static constexpr unsigned kNobody = 65534;
  bool root_;
};

}  // namespace vc::test

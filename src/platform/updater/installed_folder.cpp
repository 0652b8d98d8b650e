#include "platform/updater/installed_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/fs/whole_file.hpp"

namespace vc {
namespace {

std::string errno_text(const std::string& step) { return step + ": " + std::strerror(errno); }

// The user may give a folder this group: root, or a member of it.
bool may_use_group(gid_t gid) {
  if (::geteuid() == 0 || gid == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = ::getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// What the manifest lists, and every folder on the way to a listed file.
struct Listing {
  std::set<std::string> files;
  std::set<std::string> folders;
};

Listing read_listing(const std::string& text) {
  Listing out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    out.files.insert(line);
    for (auto slash = line.find('/'); slash != std::string::npos; slash = line.find('/', slash + 1))
      out.folders.insert(line.substr(0, slash));
  }
  return out;
}

// The names in a folder, sorted, so that the order of what is carried over never depends
// on the file system's.
Expected<std::vector<std::string>, std::string> names_in(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return Unexpected(errno_text("list " + folder.string()));
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int saved = errno;
  ::closedir(dir);
  if (saved != 0) {
    errno = saved;
    return Unexpected(errno_text("list " + folder.string()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder whose entries can be removed and listed, with this process's own rights.
bool can_empty(const std::filesystem::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) == 0;
}

// Every entry below the installed folder: this user's, nothing but folders, files and
// links, every folder one that can be emptied. Collects what the manifest does not list.
Expected<void, std::string> walk(const std::filesystem::path& root, const Listing& listing,
                                 std::vector<UnlistedEntry>& unlisted) {
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    auto names = names_in(folder.empty() ? root : root / folder);
    if (!names) return Unexpected(names.error());
    // Reversed onto the stack, so folders are walked in name order, parents first.
    std::vector<std::string> below;
    for (const auto& name : *names) {
      const std::string relative = folder.empty() ? name : folder + "/" + name;
      const std::filesystem::path path = root / relative;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) return Unexpected(errno_text("look at " + relative));
      if (st.st_uid != ::geteuid()) return Unexpected("belongs to another user: " + relative);
      if (S_ISDIR(st.st_mode)) {
        if (!can_empty(path)) return Unexpected("cannot be emptied: " + relative);
        if (!listing.folders.contains(relative) && !listing.files.contains(relative))
          unlisted.push_back({relative, st});
        below.push_back(relative);
      } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        if (!listing.files.contains(relative)) unlisted.push_back({relative, st});
      } else {
        return Unexpected("neither a file, a folder nor a link: " + relative);
      }
    }
    pending.insert(pending.end(), below.rbegin(), below.rend());
  }
  return {};
}

}  // namespace

bool is_installed_folder(const std::filesystem::path& folder) {
  struct stat st {};
  return ::lstat((folder / kInstallManifest).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Expected<InstalledFolder, std::string> inspect_installed_folder(const std::filesystem::path& executable) {
  if (executable.empty() || !executable.has_parent_path()) return Unexpected(std::string("no installed folder"));
  InstalledFolder out;
  out.path = executable.parent_path();
  const std::string where = out.path.string();
  if (::stat(out.path.c_str(), &out.st) != 0 || !S_ISDIR(out.st.st_mode))
    return Unexpected(errno_text("read the installed folder " + where));
  // Whatever else shares the executable's folder is not ours to replace.
  if (!is_installed_folder(out.path))
    return Unexpected("not an installed folder (no " + std::string(kInstallManifest) + "): " + where);
  if (out.st.st_uid != ::geteuid()) return Unexpected("the installed folder belongs to another user: " + where);
  if (!can_empty(out.path)) return Unexpected("the installed folder cannot be emptied: " + where);
  if (::faccessat(AT_FDCWD, out.path.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return Unexpected(errno_text("make a folder beside " + where));
  if (!may_use_group(out.st.st_gid)) return Unexpected("the new folder cannot be given the group of " + where);

  std::error_code ec;
  if (std::filesystem::file_size(out.path / kInstallManifest, ec) > INSTALL_MANIFEST_MAX_BYTES || ec)
    return Unexpected("the install manifest is no list of files: " + where);
  auto manifest = read_whole_file(out.path / kInstallManifest);
  if (!manifest) return Unexpected("read the install manifest: " + manifest.error().message());
  if (auto walked = walk(out.path, read_listing(*manifest), out.unlisted); !walked) return Unexpected(walked.error());
  return out;
}

}  // namespace vc

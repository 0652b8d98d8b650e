/*
 * Records a folder tree as a map from full path to entry. The walk lists a folder, looks at each
 * name with lstat and goes down into real folders only, so a link is noted with its target and
 * never entered. The home itself gets no entry. A folder that cannot be opened, or a name gone
 * before lstat, adds nothing and stops nothing.
 */
#include "engine_roads/home_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

std::string read_whole(const fs::path& path) {
  std::string bytes;
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place since lstat, and
  // O_NOFOLLOW refuses a link there. A file that cannot be opened gives the empty text.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void walk(const fs::path& folder, Scan& scan) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // Names are gathered and the folder closed before going deeper, so one folder handle is open at
  // a time, whatever the depth.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    const fs::path path = folder / name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    Entry entry;
    // Drops the type bits but keeps set-id and sticky bits beside the permissions.
    entry.mode = st.st_mode & 07777;
    entry.inode = st.st_ino;
    entry.links = st.st_nlink;
    if (S_ISREG(st.st_mode)) {
      entry.kind = EntryKind::file;
      entry.content = read_whole(path);
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = EntryKind::folder;
      entry.links = 0;  // a folder's count follows its subfolders, which are compared themselves
    } else if (S_ISLNK(st.st_mode)) {
      entry.kind = EntryKind::link;
      std::error_code ec;
      entry.content = fs::read_symlink(path, ec).string();
    } else if (S_ISFIFO(st.st_mode)) {
      entry.kind = EntryKind::fifo;
    }
    // Read before the entry is moved into the map.
    const bool folder_entry = entry.kind == EntryKind::folder;
    scan.emplace(path, std::move(entry));
    if (folder_entry) walk(path, scan);
  }
}

}  // namespace

Scan scan_home(const fs::path& home) {
  Scan scan;
  walk(home, scan);
  return scan;
}

const Entry* find_entry(const Scan& scan, const fs::path& path) {
  // The pointer leads into the scan and lasts only as long as that entry does.
  auto it = scan.find(path);
  return it == scan.end() ? nullptr : &it->second;
}

const char* entry_kind_word(EntryKind kind) {
  switch (kind) {
    case EntryKind::file: return "file";
    case EntryKind::folder: return "folder";
    case EntryKind::link: return "link";
    case EntryKind::fifo: return "FIFO";
    case EntryKind::other: return "other";
  }
  return "other";
}

}  // namespace vc::roads

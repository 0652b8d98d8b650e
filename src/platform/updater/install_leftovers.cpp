#include "platform/updater/install_leftovers.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/updater/installed_folder.hpp"
#include "platform/updater/sibling_notes.hpp"

namespace vc {
namespace {

bool is_own_folder(const std::filesystem::path& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool has_sibling_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return is_sibling_name(name, ".update") || is_sibling_name(name, ".old");
}

// The noted folders: removed when provably ours, forgotten when gone or not ours, kept
// in the notes when removing one failed.
void remove_noted(const std::filesystem::path& installed, const std::filesystem::path& notes_file,
                  std::vector<std::filesystem::path>& left) {
  auto notes = read_sibling_notes(notes_file);
  if (!notes) return;
  std::vector<NotedFolder> keep;
  std::vector<std::filesystem::path> done;
  for (const auto& note : *notes) {
    const auto& path = note.path;
    if (std::find(done.begin(), done.end(), path) != done.end()) continue;
    done.push_back(path);
    struct stat st {};
    if (path == installed || !has_sibling_name(path) || !is_own_folder(path, st)) continue;
    const bool known = std::any_of(notes->begin(), notes->end(), [&](const NotedFolder& n) {
      return n.path == path && n.ino != 0 && n.dev == st.st_dev && n.ino == st.st_ino;
    });
    if (!known && !is_installed_folder(path)) {
      // Made in the moment between its note and its identity's, it is still empty; a
      // folder of the user's that took the name is not emptied (rmdir takes only an empty one).
      ::rmdir(path.c_str());
      continue;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec) continue;
    left.push_back(path);
    for (const auto& n : *notes)
      if (n.path == path) keep.push_back(n);
  }
  (void)write_sibling_notes(notes_file, keep);
}

// A note's temporary file that a kill left before its rename.
void remove_note_temp_files(const std::filesystem::path& notes_file) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(notes_file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    struct stat st {};
    if (name.size() == 22 && name.starts_with(".update-folders-") && ::lstat(entry.path().c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
      ::unlink(entry.path().c_str());
  }
}

}  // namespace

std::vector<std::filesystem::path> remove_install_leftovers(const std::filesystem::path& executable,
                                                            const std::filesystem::path& notes_file) {
  std::vector<std::filesystem::path> left;
  const std::filesystem::path installed = executable.has_parent_path() ? executable.parent_path() : "";
  if (!notes_file.empty()) {
    remove_noted(installed, notes_file, left);
    remove_note_temp_files(notes_file);
  }
  if (installed.empty() || !is_installed_folder(installed)) return left;
  // Exactly ".<folder>" + purpose + "-" and six letters or digits.
  const std::string prefix = "." + installed.filename().string();
  auto sibling_of_installed = [&](const std::string& name, std::string_view purpose) {
    return name.size() == prefix.size() + purpose.size() + 7 && name.starts_with(prefix) &&
           is_sibling_name(name, purpose);
  };
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(installed.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!sibling_of_installed(name, ".update") && !sibling_of_installed(name, ".old")) continue;
    struct stat st {};
    if (!is_own_folder(entry.path(), st) || !is_installed_folder(entry.path())) continue;
    std::error_code removed;
    std::filesystem::remove_all(entry.path(), removed);
    if (removed) left.push_back(entry.path());
  }
  return left;
}

}  // namespace vc

#include "support/folder_snapshot.hpp"

#include <sys/stat.h>

#include "platform/crypto/crypto.hpp"
#include "support/temp_dir.hpp"

namespace vc::test {
namespace {

constexpr std::size_t kSnapshotBytesMax = 4096;

}  // namespace

std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    // Lexically: fs::relative would follow a link and name it after its target.
    const std::string rel = p.lexically_relative(folder).string();
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) {
      out[rel] = "gone";
    } else if (S_ISLNK(st.st_mode)) {
      out[rel] = "link to " + fs::read_symlink(p).string();
    } else if (S_ISDIR(st.st_mode)) {
      out[rel] = "folder";
    } else {
      // A large file (an executable) by its digest: a failed comparison prints both maps.
      const std::string bytes = read_file(p);
      out[rel] = "file " + std::to_string(st.st_mode & 07777) + " " +
                 (bytes.size() <= kSnapshotBytesMax ? bytes
                                                    : std::to_string(bytes.size()) + " bytes, sha256 " + sha256_hex(bytes));
    }
  }
  return out;
}

}  // namespace vc::test

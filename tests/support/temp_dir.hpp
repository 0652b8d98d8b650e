// A throw-away folder under the system's temporary folder, removed at the end.
#pragma once

#include <filesystem>
#include <string>

namespace vc::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file, creating its parent folders.
void write_file(const std::filesystem::path& p, const std::string& bytes);
std::string read_file(const std::filesystem::path& p);

// Where ../shared/testdata was found at configure time (empty when it was not).
std::filesystem::path testdata_dir();

}  // namespace vc::test

// What the atomic-write tests look at: an operation's outcome as one comparable text
// and leftover temporary files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/engine/compare_and_write.hpp"
#include "platform/base/expected.hpp"
#include "support/file_checks.hpp"

namespace vc::test {

// "ok", or the kind and the path text of the error: "race /tmp/x/a.json".
template <class T>
std::string outcome(const Expected<T, FileError>& r) {
  if (r) return "ok";
  return kind_name(r.error().kind) + " " + r.error().file;
}

// Names in `dir` that begin with the temporary prefix.
inline std::vector<std::string> temp_files(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(kTempFilePrefix)) out.push_back(name);
  }
  return out;
}

inline bool exists_no_follow(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace vc::test

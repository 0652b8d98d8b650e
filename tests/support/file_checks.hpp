// What the file tests look at besides contents: an error as comparable text and a
// file's mode.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/diag/problem.hpp"

namespace vc::test {

inline std::string kind_name(FileErrorKind k) { return file_error_kind_word(k); }

inline std::string error_text(FileErrorKind k, const std::filesystem::path& p) {
  return kind_name(k) + " " + p.string();
}

// The permission bits and set-id bits; all ones when the file cannot be looked at.
inline unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0xffffffffu;
  return st.st_mode & 07777;
}

}  // namespace vc::test

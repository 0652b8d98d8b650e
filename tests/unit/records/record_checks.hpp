// Shared by the record tests: an operation's outcome as one comparable text, and a
// file's mode.
#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc::test {

inline std::string kind_name(FileErrorKind k) {
  switch (k) {
    case FileErrorKind::permission: return "permission";
    case FileErrorKind::race: return "race";
    case FileErrorKind::io: return "io";
    case FileErrorKind::parse: return "parse";
    case FileErrorKind::record: return "record";
  }
  return "?";
}

// "ok", "record", or the kind and the path text of the error.
template <class T>
std::string outcome(const Expected<T, FileError>& r) {
  if (r) return "ok";
  if (r.error().kind == FileErrorKind::record) return r.error().file.empty() ? "record" : "record+path";
  return kind_name(r.error().kind) + " " + r.error().file;
}

inline std::string error_text(FileErrorKind k, const std::filesystem::path& p) {
  return kind_name(k) + " " + p.string();
}

inline unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0xffffffffu;
  return st.st_mode & 07777;
}

}  // namespace vc::test

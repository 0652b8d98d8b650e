// Shared by the record tests: an operation's outcome as one comparable text.
#pragma once

#include <filesystem>
#include <string>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"
#include "support/file_checks.hpp"

namespace vc::test {

// "ok", "record", or the kind and the path text of the error.
template <class T>
std::string outcome(const Expected<T, FileError>& r) {
  if (r) return "ok";
  if (r.error().kind == FileErrorKind::record) return r.error().file.empty() ? "record" : "record+path";
  return kind_name(r.error().kind) + " " + r.error().file;
}

}  // namespace vc::test

// Why a configuration document could not be parsed or edited.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/diag/problem.hpp"

namespace vc {

struct DocError {
  enum class Kind {
    syntax,  // the text is not a document of its format; `line` says where
    text,    // an edit cannot be placed, or a JSON root that is no object; see `text`
  };
  Kind kind = Kind::syntax;
  std::uint64_t line = 0;  // syntax: 1-based line in the file as the user sees it
  // text: the key segment that blocks an edit (or that cannot be written), "root" for
  // a JSON text whose root value is not an object, "" for an edit with an empty path.
  // It is for tests and logs of this module only; users are shown the line.
  std::string text;

  static DocError syntax(std::uint64_t line) { return {Kind::syntax, line, {}}; }
  static DocError blocked(std::string text) { return {Kind::text, 0, std::move(text)}; }
  static DocError root() { return blocked("root"); }

  // The line a caller reports: the syntax error's line, 0 for the text form.
  std::uint64_t reported_line() const { return kind == Kind::syntax ? line : 0; }
  bool operator==(const DocError&) const = default;
};

// The file error every caller reports for a document that failed: kind parse, with
// the line (0 for the text form), naming `file` (its text made valid UTF-8).
FileError to_file_error(const DocError& error, const std::filesystem::path& file);

}  // namespace vc

#include "core/engine/engine_context.hpp"

#include "core/tools/display_path.hpp"

namespace vc {

Problem file_problem(const std::filesystem::path& home, const FileError& error) {
  std::string shown = error.kind == FileErrorKind::record ? std::string() : display_path(home, error.file);
  return Problem::file_problem(error, std::move(shown));
}

}  // namespace vc

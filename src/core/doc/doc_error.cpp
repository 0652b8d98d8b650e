#include "core/doc/doc_error.hpp"

#include "platform/base/utf8.hpp"

namespace vc {

FileError to_file_error(const DocError& error, const std::filesystem::path& file) {
  return FileError::parse(lossy_utf8(file.native()), error.reported_line());
}

}  // namespace vc

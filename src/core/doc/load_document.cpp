#include "core/doc/load_document.hpp"

#include "platform/fs/whole_file.hpp"

namespace vc {

std::optional<Document> load_document(const std::filesystem::path& path, ConfigFormat format) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  auto doc = parse_document(format, *bytes);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

std::optional<FileError> load_documents(
    const std::vector<std::pair<std::filesystem::path, ConfigFormat>>& files) {
  for (const auto& [path, format] : files) {
    auto bytes = read_whole_file(path);
    if (!bytes) continue;
    auto doc = parse_document(format, *bytes);
    if (!doc) return to_file_error(doc.error(), path);
  }
  return std::nullopt;
}

}  // namespace vc

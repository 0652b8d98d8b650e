#include "core/tools/status_snapshot.hpp"

#include "core/doc/document_paths.hpp"
#include "core/engine/read_text_file.hpp"

namespace vc {

const FileRead& FileSnapshot::read(const std::filesystem::path& path) {
  auto& slot = reads_[path];
  if (!slot) {
    auto bytes = read_text_file(path);
    FileRead read{path, {}, {}};
    if (bytes) {
      read.bytes = std::move(*bytes);
    } else {
      read.error = std::move(bytes.error());
    }
    slot = std::make_shared<const FileRead>(std::move(read));
    order_.push_back(slot);
  }
  return *slot;
}

const Expected<Document, DocError>* FileSnapshot::document(const std::filesystem::path& path, ConfigFormat format) {
  const FileRead& file = read(path);
  if (file.error) return nullptr;
  const auto key = std::make_pair(path, format);
  auto found = documents_.find(key);
  if (found == documents_.end()) {
    std::optional<std::string_view> content;
    if (file.bytes) content = *file.bytes;
    found = documents_.emplace(key, parse_document(format, content)).first;
  }
  return &found->second;
}

const std::optional<Json>& FileSnapshot::value(const std::filesystem::path& path, ConfigFormat format,
                                               const KeyPath& key) {
  static const std::optional<Json> kNone;
  const auto* parsed = document(path, format);
  if (!parsed || !*parsed) return kNone;
  auto slot = std::make_tuple(path, format, key);
  auto found = values_.find(slot);
  if (found == values_.end()) found = values_.emplace(std::move(slot), get_at_path(**parsed, key)).first;
  return found->second;
}

}  // namespace vc

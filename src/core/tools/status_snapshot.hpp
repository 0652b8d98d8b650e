// The files one status computation read, each read once and parsed at most once per
// format, so every step of the computation judges the same bytes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/doc/config_format.hpp"
#include "core/doc/document.hpp"
#include "core/doc/key_path.hpp"

namespace vc {

// One read as read_text_file gives it: the bytes, none for a file the system reports
// missing, or the permission/io error naming the path.
struct FileRead {
  std::filesystem::path path;
  std::optional<std::string> bytes;
  std::optional<FileError> error;
  bool operator==(const FileRead&) const = default;
};

class FileSnapshot {
 public:
  // Reads the file on first use; later uses answer the same read.
  const FileRead& read(const std::filesystem::path& path);

  // The file's content parsed in the format, a missing file as the empty text. None for
  // a read error; the syntax error otherwise.
  const Expected<Document, DocError>* document(const std::filesystem::path& path, ConfigFormat format);

  // The value at `key` in the file's document, as get_at_path gives it; none as well
  // when the file has no parsed document. Converted once: the drift check and the
  // outdated test look at the same keys, often whole lists of the user's entries.
  const std::optional<Json>& value(const std::filesystem::path& path, ConfigFormat format, const KeyPath& key);

  // Every read so far, in the order of first use.
  const std::vector<std::shared_ptr<const FileRead>>& reads() const { return order_; }

 private:
  std::map<std::filesystem::path, std::shared_ptr<const FileRead>> reads_;
  std::vector<std::shared_ptr<const FileRead>> order_;
  std::map<std::pair<std::filesystem::path, ConfigFormat>, Expected<Document, DocError>> documents_;
  std::map<std::tuple<std::filesystem::path, ConfigFormat, KeyPath>, std::optional<Json>> values_;
};

}  // namespace vc

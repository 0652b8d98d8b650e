// A connect as the engine makes it, for tests and benchmarks that need connected tools:
// each planned file read, edited through the document layer and written, then the change
// record written with the record writer. No backups, no atomic replacement.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/engine/change_record.hpp"
#include "core/engine/fingerprint.hpp"
#include "core/tools/plan_tool_config.hpp"
#include "platform/fs/whole_file.hpp"

namespace vc::test {

inline bool write_whole(const std::filesystem::path& p, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

// None when a planned file does not parse, an edit fails or a write fails.
inline std::optional<Record> recorded_connect(const ToolEnv& env, const std::filesystem::path& data_dir,
                                              std::string_view tool, const PlanInput& in) {
  Record record{std::string(tool), in.model, {}};
  for (const auto& plan : plan_tool_config(env, tool, in)) {
    std::optional<std::string> before;
    if (auto bytes = read_whole_file(plan.path)) before = std::move(*bytes);
    auto document = parse_document(plan.format, before);
    if (!document) return std::nullopt;
    FileRecord file{plan.path, plan.format, before.has_value(), std::nullopt, {}, {}};
    for (const auto& edit : plan.edits) {
      Field field{edit.path, get_at_path(*document, edit.path).value_or(Json(nullptr)), std::nullopt, {}};
      if (edit.value) {
        if (!set_at_path(*document, edit.path, *edit.value)) return std::nullopt;
        field.ours = fingerprint(*edit.value);
      } else {
        remove_at_path(*document, edit.path);
      }
      file.fields.push_back(std::move(field));
    }
    const std::string after = render_document(*document);
    if (!write_whole(plan.path, after)) return std::nullopt;
    file.after = sha256_hex(after);
    record.files.push_back(std::move(file));
  }
  if (!write_change_record(data_dir, record)) return std::nullopt;
  return record;
}

}  // namespace vc::test

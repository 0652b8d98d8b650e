#include "core/tools/inspect_tool.hpp"

#include <optional>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/doc/load_document.hpp"
#include "core/engine/change_record.hpp"
#include "core/engine/follow_key.hpp"
#include "core/engine/record_reader.hpp"
#include "core/engine/value_matches_ours.hpp"
#include "core/rules/version_gate.hpp"
#include "core/tools/detection.hpp"
#include "core/tools/display_path.hpp"
#include "core/tools/known_endpoint.hpp"
#include "core/tools/managed_config.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

ToolFlag flag_of(FileErrorKind kind) {
  switch (kind) {
    case FileErrorKind::permission: return ToolFlag::perm;
    case FileErrorKind::race: return ToolFlag::race;
    case FileErrorKind::io: return ToolFlag::io;
    case FileErrorKind::parse: return ToolFlag::parse;
    case FileErrorKind::record: return ToolFlag::record;
  }
  return ToolFlag::io;
}

void set_file_flag(const ToolEnv& env, ToolInspection& inspection, FileErrorKind kind, const fs::path& file,
                   std::uint64_t line) {
  inspection.flag = flag_of(kind);
  if (kind == FileErrorKind::record) return;
  inspection.detail = display_path(env, file);
  inspection.line = kind == FileErrorKind::parse ? line : 0;
}

// Which recorded file names the model the tool uses, and under which key.
struct ModelKey {
  std::size_t file;
  KeyPath path;
};

std::optional<ModelKey> model_key(std::string_view tool) {
  if (tool == "cx" || tool == "oc") return ModelKey{0, key_path({"model"})};
  if (tool == "km") return ModelKey{0, key_path({"default_model"})};
  if (tool == "gm") return ModelKey{1, key_path({"model", "name"})};
  return std::nullopt;
}

std::optional<std::string> model_in_file(const ToolEnv& env, const Document& document, const KeyPath& path) {
  const auto value = get_at_path(document, path);
  if (!value || !value->is_string()) return std::nullopt;
  std::string model = value->get<std::string>();
  const std::string prefix = env.brand->key + "/";
  if (model.starts_with(prefix)) model.erase(0, prefix.size());
  return model;
}

void unconnected_checks(const ToolEnv& env, std::string_view tool, const Rules& rules, ToolInspection& inspection) {
  if (is_managed_config(env, tool)) {
    inspection.flag = ToolFlag::mdm;
    return;
  }
  if (running_version_blocked(rules, tool)) {
    inspection.flag = ToolFlag::blocked;
    return;
  }
  std::vector<std::pair<fs::path, ConfigFormat>> files;
  for (const auto& file : tool_config_files(env, tool)) files.emplace_back(file.path, file.format);
  if (auto broken = load_documents(files)) {
    file_error_flag(env, inspection, *broken);
    return;
  }
  if (auto host = other_service(env, tool)) {
    inspection.flag = ToolFlag::other;
    inspection.detail = std::move(*host);
  }
}

void connected_checks(const ToolEnv& env, std::string_view tool, const Record& record, const Rules& rules,
                      FileSnapshot& snapshot, ToolInspection& inspection) {
  inspection.connected = true;
  inspection.files.clear();
  for (const auto& file : record.files) inspection.files.push_back(display_path(env, file.path));
  inspection.model = record.model;

  const auto model_at = model_key(tool);
  std::optional<std::string> file_model;
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    const FileRecord& file = record.files[i];
    const FileRead& read = snapshot.read(file.path);
    if (read.error) {
      set_file_flag(env, inspection, read.error->kind, file.path, 0);
      return;
    }
    // A missing file reads as empty: every value we set there is gone.
    const auto& document = *snapshot.document(file.path, file.format);
    if (!document) {
      set_file_flag(env, inspection, FileErrorKind::parse, file.path, document.error().reported_line());
      return;
    }
    for (const Field& field : file.fields) {
      if (!field.ours || is_follow_key(field.path) ||
          value_matches_ours(snapshot.value(file.path, file.format, field.path), field))
        continue;
      inspection.flag = ToolFlag::drift;
      inspection.drifted_file = file.path.string();
      return;
    }
    if (model_at && model_at->file == i && read.bytes) file_model = model_in_file(env, *document, model_at->path);
  }
  if (file_model) inspection.model = std::move(file_model);
  if (running_version_blocked(rules, tool)) inspection.flag = ToolFlag::blocked;
}

}  // namespace

void file_error_flag(const ToolEnv& env, ToolInspection& inspection, const FileError& error) {
  set_file_flag(env, inspection, error.kind, fs::path(error.file), error.line);
}

ToolInspection inspect_tool(const ToolEnv& env, std::string_view tool, const fs::path& records_dir,
                            const Rules& rules) {
  FileSnapshot snapshot;
  return inspect_tool(env, tool, records_dir, rules, snapshot);
}

ToolInspection inspect_tool(const ToolEnv& env, std::string_view tool, const fs::path& records_dir,
                            const Rules& rules, FileSnapshot& snapshot) {
  ToolInspection inspection;
  inspection.id = std::string(tool);
  const ToolKind kind = tool_kind(tool);
  inspection.kind = tool_kind_word(kind);
  inspection.installed = is_tool_installed(env, tool);
  for (const auto& file : tool_config_files(env, tool)) inspection.files.push_back(display_path(env, file.path));
  if (kind != ToolKind::write) return inspection;

  // As load_record reads it: missing is no record; any failure is the flag record.
  const FileRead& record_file = snapshot.read(record_path(records_dir, tool));
  if (record_file.error) {
    inspection.flag = ToolFlag::record;
    return inspection;
  }
  if (!record_file.bytes) {
    unconnected_checks(env, tool, rules, inspection);
    return inspection;
  }
  auto record = parse_tool_record_without_before(*record_file.bytes, tool);
  if (!record) {
    inspection.flag = ToolFlag::record;
    return inspection;
  }
  connected_checks(env, tool, *record, rules, snapshot, inspection);
  return inspection;
}

}  // namespace vc

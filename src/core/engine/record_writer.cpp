#include "core/engine/record_writer.hpp"

#include "core/engine/json_text.hpp"
#include "core/engine/record_reader.hpp"
#include "platform/base/utf8.hpp"

namespace vc {
namespace {

Json key_path_json(const KeyPath& path) {
  Json out = Json::array();
  for (const auto& segment : path) out.push_back(segment);
  return out;
}

Json field_json(const Field& f) {
  Json out = Json::object();
  out["path"] = key_path_json(f.path);
  out["before"] = f.before;
  out["ours"] = f.ours ? Json(*f.ours) : Json(nullptr);
  Json parents = Json::array();
  for (const auto& p : f.created_parents) parents.push_back(key_path_json(p));
  out["created_parents"] = std::move(parents);
  // Only where there are entries, so the field of a single value is written as ever.
  if (f.ours_entries) out["ours_entries"] = *f.ours_entries;
  if (f.earlier_ours) out["earlier_ours"] = *f.earlier_ours;
  return out;
}

Json file_json(const FileRecord& f) {
  Json out = Json::object();
  out["path"] = f.path.native();
  out["format"] = config_format_word(f.format);
  out["existed"] = f.existed;
  out["backup"] = f.backup ? Json(f.backup->native()) : Json(nullptr);
  out["after"] = f.after;
  Json fields = Json::array();
  for (const auto& field : f.fields) fields.push_back(field_json(field));
  out["fields"] = std::move(fields);
  // Last, and only where there is something to say, so earlier builds read the record
  // (they skip members they do not know) and a file without links or new folders is
  // written as ever.
  if (f.target) out["target"] = f.target->native();
  if (!f.created_folders.empty()) {
    Json folders = Json::array();
    for (const auto& folder : f.created_folders) folders.push_back(folder.native());
    out["created_folders"] = std::move(folders);
  }
  if (!f.earlier_after.empty()) out["earlier_after"] = f.earlier_after;
  return out;
}

// Every text well-formed UTF-8 and no deeper than the reader takes.
bool writable(const Json& v, int depth) {
  if (v.is_string()) return valid_utf8(v.get_ref<const std::string&>());
  if (!v.is_structured()) return true;
  if (depth + 1 > kMaxRecordDepth) return false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (v.is_object() && !valid_utf8(it.key())) return false;
    if (!writable(it.value(), depth + 1)) return false;
  }
  return true;
}

}  // namespace

Expected<std::string, FileError> record_text(const Record& record) {
  Json out = Json::object();
  out["tool"] = record.tool;
  out["model"] = record.model;
  Json files = Json::array();
  for (const auto& f : record.files) files.push_back(file_json(f));
  out["files"] = std::move(files);
  if (!writable(out, 0)) return Unexpected(FileError::record());
  return pretty_json_text(out);
}

}  // namespace vc

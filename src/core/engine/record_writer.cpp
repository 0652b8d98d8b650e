#include "core/engine/record_writer.hpp"

#include "core/engine/json_text.hpp"
#include "core/engine/record_reader.hpp"
#include "platform/base/utf8.hpp"

namespace vc {
namespace {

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

// The record's text written straight from its types, in the layout pretty_json_text
// gives (a tree of JSON values built first cost as much as the rest of the record).
// Each value is written at the level its opening line stands on; `ok` turns false at the
// first text that is not well-formed UTF-8 or value nested too deep.
class RecordText {
 public:
  std::string out;
  bool ok = true;

  // A member of the object being written: on its own line, one level in.
  void key(bool& first, int level, std::string_view name) {
    out += first ? "\n" : ",\n";
    first = false;
    indent(level + 1);
    append_json_string(out, name);
    out += ": ";
  }
  void close(int level, char bracket) {
    out += '\n';
    indent(level);
    out += bracket;
  }

  void text(std::string_view s) {
    ok = ok && valid_utf8(s);
    append_json_string(out, s);
  }
  void text_or_null(const std::optional<std::string>& s) {
    if (s) {
      text(*s);
    } else {
      out += "null";
    }
  }
  void json(const Json& value, int level) {
    ok = ok && writable(value, level);
    append_pretty_json_text(out, value, level);
  }

  // [] when empty; else each element on its own line, one level in.
  template <class Items, class Write>
  void array(const Items& items, int level, Write write) {
    if (items.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& item : items) {
      out += first ? "\n" : ",\n";
      first = false;
      indent(level + 1);
      write(item, level + 1);
    }
    close(level, ']');
  }

  void key_path(const KeyPath& path, int level) {
    array(path, level, [&](const std::string& segment, int) { text(segment); });
  }

  void field(const Field& f, int level) {
    bool first = true;
    out += '{';
    key(first, level, "path");
    key_path(f.path, level + 1);
    key(first, level, "before");
    json(f.before, level + 1);
    key(first, level, "ours");
    text_or_null(f.ours);
    key(first, level, "created_parents");
    array(f.created_parents, level + 1, [&](const KeyPath& p, int at) { key_path(p, at); });
    // Only where there are entries, so the field of a single value is written as ever.
    if (f.ours_entries) {
      key(first, level, "ours_entries");
      json(*f.ours_entries, level + 1);
    }
    if (f.earlier_ours) {
      key(first, level, "earlier_ours");
      text(*f.earlier_ours);
    }
    close(level, '}');
  }

  void file(const FileRecord& f, int level) {
    bool first = true;
    out += '{';
    key(first, level, "path");
    text(f.path.native());
    key(first, level, "format");
    text(config_format_word(f.format));
    key(first, level, "existed");
    out += f.existed ? "true" : "false";
    key(first, level, "backup");
    text_or_null(f.backup ? std::optional<std::string>(f.backup->native()) : std::nullopt);
    key(first, level, "after");
    text(f.after);
    key(first, level, "fields");
    array(f.fields, level + 1, [&](const Field& entry, int at) { field(entry, at); });
    // Last, and only where there is something to say, so earlier builds read the record
    // (they skip members they do not know) and a file without links or new folders is
    // written as ever.
    if (f.target) {
      key(first, level, "target");
      text(f.target->native());
    }
    if (!f.created_folders.empty()) {
      key(first, level, "created_folders");
      array(f.created_folders, level + 1, [&](const std::filesystem::path& folder, int) { text(folder.native()); });
    }
    if (!f.earlier_after.empty()) {
      key(first, level, "earlier_after");
      text(f.earlier_after);
    }
    close(level, '}');
  }

  void record(const Record& r) {
    bool first = true;
    out += '{';
    key(first, 0, "tool");
    text(r.tool);
    key(first, 0, "model");
    text(r.model);
    key(first, 0, "files");
    array(r.files, 1, [&](const FileRecord& f, int at) { file(f, at); });
    close(0, '}');
  }

 private:
  void indent(int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }
};

}  // namespace

Expected<std::string, FileError> record_text(const Record& record) {
  RecordText text;
  text.record(record);
  if (!text.ok) return Unexpected(FileError::record());
  return std::move(text.out);
}

}  // namespace vc

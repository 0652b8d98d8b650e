#include "core/engine/record_reader.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "platform/base/hex.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace vc {
namespace {

using jsonc::Id;
using jsonc::Kind;
using jsonc::Tree;
using jsonc::no_node;

// Records are strict JSON: what the JSON-with-comments reader accepts with comments and
// trailing commas refused, less the two things it reads leniently and JSON does not
// allow, refused here: an escaped surrogate without its pair (it would read as U+FFFD)
// and a number beyond the range of a double (it would read as an infinity).
constexpr jsonc::ParseOptions kStrict{.allow_comments = false,
                                      .allow_trailing_commas = false,
                                      .max_depth = static_cast<std::uint32_t>(kMaxRecordDepth)};

unsigned escaped_unit(std::string_view text, std::size_t at) {
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = v << 4 | static_cast<unsigned>(hex_digit_value(text[at + k]));
  return v;
}

// Every \u escape of a parsed text pairs its surrogates. Outside strings a parsed text
// holds no backslash, so the escapes can be walked over the whole text.
bool surrogates_paired(std::string_view text) {
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    if (text[at + 1] != 'u') {
      at += 2;
      continue;
    }
    const unsigned unit = escaped_unit(text, at + 2);
    at += 6;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit < 0xD800 || unit > 0xDBFF) continue;
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
    const unsigned low = escaped_unit(text, at + 2);
    if (low < 0xDC00 || low > 0xDFFF) return false;
    at += 6;
  }
  return true;
}

bool numbers_finite(const Tree& tree) {
  for (Id id = 0; id < tree.node_count(); ++id) {
    if (tree.kind(id) != Kind::number) continue;
    const Json value = jsonc::to_json(tree, id);
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return false;
  }
  return true;
}

// The members of a record type, by position in the type's key list: from an object
// (unknown keys skipped, a known key twice fails) or from an array holding exactly
// one value per key. A missing member stays no_node.
// `optional_tail` members at the end of the list may be left out of the array form.
template <std::size_t N>
bool take_members(const Tree& tree, Id v, const std::array<std::string_view, N>& keys, std::array<Id, N>& out,
                  std::size_t optional_tail = 0) {
  out.fill(no_node);
  if (tree.kind(v) == Kind::array) {
    std::size_t n = 0;
    for (Id c = tree.first_child(v); c != no_node; c = tree.next_sibling(c)) {
      if (n == N) return false;
      out[n++] = c;
    }
    return n + optional_tail >= N;
  }
  if (tree.kind(v) != Kind::object) return false;
  for (Id c = tree.first_child(v); c != no_node; c = tree.next_sibling(c)) {
    const std::string key = jsonc::member_name(tree, c);
    for (std::size_t i = 0; i < N; ++i) {
      if (key != keys[i]) continue;
      if (out[i] != no_node) return false;
      out[i] = c;
    }
  }
  return true;
}

bool is_null(const Tree& tree, Id v) { return tree.kind(v) == Kind::null; }

bool read_string(const Tree& tree, Id v, std::string& out) {
  if (v == no_node || tree.kind(v) != Kind::string) return false;
  Json value = jsonc::to_json(tree, v);
  out = std::move(value.get_ref<std::string&>());
  return true;
}

// A string or null; a missing member is null.
bool read_optional_string(const Tree& tree, Id v, std::optional<std::string>& out) {
  out.reset();
  if (v == no_node || is_null(tree, v)) return true;
  std::string s;
  if (!read_string(tree, v, s)) return false;
  out = std::move(s);
  return true;
}

bool read_bool(const Tree& tree, Id v, bool& out) {
  if (v == no_node || tree.kind(v) != Kind::boolean) return false;
  out = tree.raw(v)[0] == 't';
  return true;
}

bool read_key_path(const Tree& tree, Id v, KeyPath& out) {
  if (v == no_node || tree.kind(v) != Kind::array) return false;
  out.clear();
  for (Id c = tree.first_child(v); c != no_node; c = tree.next_sibling(c)) {
    std::string segment;
    if (!read_string(tree, c, segment)) return false;
    out.push_back(std::move(segment));
  }
  return true;
}

// A fingerprint, a list of them, or an object of such entries by member name. An
// element of a list is a fingerprint or, for an object we wrote, its entries.
bool read_entries(const Tree& tree, Id v, Json& out) {
  switch (tree.kind(v)) {
    case Kind::string: out = jsonc::to_json(tree, v); return true;
    case Kind::array:
      out = Json::array();
      for (Id c = tree.first_child(v); c != no_node; c = tree.next_sibling(c)) {
        if (tree.kind(c) == Kind::object) {
          Json entry;
          if (!read_entries(tree, c, entry)) return false;
          out.push_back(std::move(entry));
          continue;
        }
        std::string print;
        if (!read_string(tree, c, print)) return false;
        out.push_back(std::move(print));
      }
      return true;
    case Kind::object:
      out = Json::object();
      for (Id c = tree.first_child(v); c != no_node; c = tree.next_sibling(c)) {
        std::string name = jsonc::member_name(tree, c);
        if (out.contains(name)) return false;
        Json entry;
        if (!read_entries(tree, c, entry)) return false;
        out[std::move(name)] = std::move(entry);
      }
      return true;
    default: return false;
  }
}

// Missing or null: none. Only an object or array of entries stands for a value we wrote whole.
bool read_optional_entries(const Tree& tree, Id v, std::optional<Json>& out) {
  out.reset();
  if (v == no_node || is_null(tree, v)) return true;
  const Kind kind = tree.kind(v);
  if (kind != Kind::object && kind != Kind::array) return false;
  Json entries;
  if (!read_entries(tree, v, entries)) return false;
  out = std::move(entries);
  return true;
}

bool read_field(const Tree& tree, Id v, bool with_before, Field& out) {
  static constexpr std::array<std::string_view, 6> kKeys = {"path",          "before",       "ours",
                                                            "created_parents", "ours_entries", "earlier_ours"};
  std::array<Id, 6> m;
  if (!take_members(tree, v, kKeys, m, 2)) return false;
  if (!read_optional_entries(tree, m[4], out.ours_entries)) return false;
  if (!read_optional_string(tree, m[5], out.earlier_ours)) return false;
  if (!read_key_path(tree, m[0], out.path)) return false;
  // A repeated name inside the value keeps its first place and takes the last value.
  out.before = with_before && m[1] != no_node ? jsonc::to_json(tree, m[1]) : Json(nullptr);
  if (!read_optional_string(tree, m[2], out.ours)) return false;
  if (m[3] == no_node || tree.kind(m[3]) != Kind::array) return false;
  out.created_parents.clear();
  for (Id c = tree.first_child(m[3]); c != no_node; c = tree.next_sibling(c)) {
    KeyPath parent;
    if (!read_key_path(tree, c, parent)) return false;
    out.created_parents.push_back(std::move(parent));
  }
  return true;
}

// A folder of the file's path above it (never the root): the only folders a write of
// the file can have made, and so the only ones a record may have restore take away.
bool is_folder_above(const std::filesystem::path& folder, const std::filesystem::path& file) {
  for (auto p = file.parent_path(); p.has_relative_path(); p = p.parent_path())
    if (p == folder) return true;
  return false;
}

// Missing: none made. Otherwise a list of folders above the file.
bool read_created_folders(const Tree& tree, Id v, const std::filesystem::path& file,
                          std::vector<std::filesystem::path>& out) {
  out.clear();
  if (v == no_node) return true;
  if (tree.kind(v) != Kind::array) return false;
  for (Id c = tree.first_child(v); c != no_node; c = tree.next_sibling(c)) {
    std::string folder;
    if (!read_string(tree, c, folder) || !is_folder_above(folder, file)) return false;
    out.push_back(std::move(folder));
  }
  return true;
}

bool read_file_record(const Tree& tree, Id v, bool with_before, FileRecord& out) {
  static constexpr std::array<std::string_view, 9> kKeys = {"path",   "format", "existed",         "backup",
                                                            "after",  "fields", "target",          "created_folders",
                                                            "earlier_after"};
  std::array<Id, 9> m;
  // `target`, `created_folders` and `earlier_after` came later: the array form may leave them out.
  if (!take_members(tree, v, kKeys, m, 3)) return false;
  std::string path, format;
  if (!read_string(tree, m[0], path)) return false;
  out.path = std::move(path);
  if (!read_string(tree, m[1], format)) return false;
  auto parsed = config_format_from_word(format);
  if (!parsed) return false;
  out.format = *parsed;
  if (!read_bool(tree, m[2], out.existed)) return false;
  std::optional<std::string> backup;
  if (!read_optional_string(tree, m[3], backup)) return false;
  out.backup.reset();
  if (backup) out.backup = std::move(*backup);
  if (!read_string(tree, m[4], out.after)) return false;
  if (m[5] == no_node || tree.kind(m[5]) != Kind::array) return false;
  out.fields.clear();
  for (Id c = tree.first_child(m[5]); c != no_node; c = tree.next_sibling(c)) {
    Field field;
    if (!read_field(tree, c, with_before, field)) return false;
    out.fields.push_back(std::move(field));
  }
  std::optional<std::string> target;
  if (!read_optional_string(tree, m[6], target)) return false;
  out.target.reset();
  if (target) out.target = std::move(*target);
  out.earlier_after.clear();
  if (m[8] != no_node && !read_string(tree, m[8], out.earlier_after)) return false;
  return read_created_folders(tree, m[7], out.path, out.created_folders);
}

bool read_record(const Tree& tree, Id v, bool with_before, Record& out) {
  static constexpr std::array<std::string_view, 3> kKeys = {"tool", "model", "files"};
  std::array<Id, 3> m;
  if (!take_members(tree, v, kKeys, m)) return false;
  if (!read_string(tree, m[0], out.tool) || !read_string(tree, m[1], out.model)) return false;
  if (m[2] == no_node || tree.kind(m[2]) != Kind::array) return false;
  for (Id c = tree.first_child(m[2]); c != no_node; c = tree.next_sibling(c)) {
    FileRecord file;
    if (!read_file_record(tree, c, with_before, file)) return false;
    out.files.push_back(std::move(file));
  }
  return true;
}

Expected<Record, FileError> read_record_text(std::string_view text, bool with_before) {
  // JSON allows neither a leading byte-order mark nor a raw NUL byte.
  if (text.starts_with("\xef\xbb\xbf") || text.find('\0') != std::string_view::npos)
    return Unexpected(FileError::record());
  const auto tree = jsonc::parse(std::string(text), kStrict);
  if (!tree || !surrogates_paired(tree->text()) || !numbers_finite(*tree)) return Unexpected(FileError::record());
  Record record;
  if (!read_record(*tree, tree->root(), with_before, record)) return Unexpected(FileError::record());
  return record;
}

Expected<Record, FileError> of_tool(Expected<Record, FileError> record, std::string_view tool) {
  if (record && record->tool != tool) return Unexpected(FileError::record());
  return record;
}

}  // namespace

Expected<Record, FileError> parse_record(std::string_view text) { return read_record_text(text, true); }

Expected<Record, FileError> parse_tool_record(std::string_view text, std::string_view tool) {
  return of_tool(read_record_text(text, true), tool);
}

Expected<Record, FileError> parse_tool_record_without_before(std::string_view text, std::string_view tool) {
  return of_tool(read_record_text(text, false), tool);
}

}  // namespace vc

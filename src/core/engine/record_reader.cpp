#include "core/engine/record_reader.hpp"

#include <array>
#include <utility>
#include <vector>

namespace vc {
namespace {

// A parsed JSON value that keeps every member of an object, repeated keys included:
// nlohmann's own tree keeps only one of them, and a repeated member must fail here.
struct RawValue {
  enum class Kind { scalar, array, object };
  Kind kind = Kind::scalar;
  Json scalar;  // null, boolean, number or string
  std::vector<RawValue> elements;
  // Object members as two parallel lists: a pair holding the type itself is not
  // allowed while the type is still incomplete.
  std::vector<std::string> member_keys;
  std::vector<RawValue> member_values;
};

class RawBuilder : public nlohmann::json_sax<Json> {
 public:
  std::optional<RawValue> root;

  bool null() override { return add_scalar(Json(nullptr)); }
  bool boolean(bool v) override { return add_scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return add_scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return add_scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return add_scalar(Json(v)); }
  bool string(string_t& v) override { return add_scalar(Json(std::move(v))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(RawValue::Kind::object); }
  bool key(string_t& k) override {
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(RawValue::Kind::array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Frame {
    RawValue value;
    std::string key;  // of the member whose value comes next
  };

  bool open(RawValue::Kind kind) {
    if (frames_.size() >= static_cast<std::size_t>(kMaxRecordDepth)) return false;
    frames_.push_back({});
    frames_.back().value.kind = kind;
    return true;
  }

  bool close() {
    RawValue done = std::move(frames_.back().value);
    frames_.pop_back();
    return add(std::move(done));
  }

  bool add_scalar(Json v) {
    RawValue raw;
    raw.scalar = std::move(v);
    return add(std::move(raw));
  }

  bool add(RawValue v) {
    if (frames_.empty()) {
      root = std::move(v);
      return true;
    }
    Frame& top = frames_.back();
    if (top.value.kind == RawValue::Kind::object) {
      top.value.member_keys.push_back(std::move(top.key));
      top.value.member_values.push_back(std::move(v));
    } else {
      top.value.elements.push_back(std::move(v));
    }
    return true;
  }

  std::vector<Frame> frames_;
};

// The members of a record type, by position in the type's key list: from an object
// (unknown keys skipped, a known key twice fails) or from an array holding exactly
// one value per key. A missing member stays null.
// `optional_tail` members at the end of the list may be left out of the array form.
template <std::size_t N>
bool take_members(const RawValue& v, const std::array<std::string_view, N>& keys,
                  std::array<const RawValue*, N>& out, std::size_t optional_tail = 0) {
  out.fill(nullptr);
  if (v.kind == RawValue::Kind::array) {
    if (v.elements.size() > N || v.elements.size() + optional_tail < N) return false;
    for (std::size_t i = 0; i < v.elements.size(); ++i) out[i] = &v.elements[i];
    return true;
  }
  if (v.kind != RawValue::Kind::object) return false;
  for (size_t m = 0; m < v.member_keys.size(); ++m) {
    const std::string& key = v.member_keys[m];
    const RawValue& member = v.member_values[m];
    for (std::size_t i = 0; i < N; ++i) {
      if (key != keys[i]) continue;
      if (out[i]) return false;
      out[i] = &member;
    }
  }
  return true;
}

bool is_null(const RawValue* v) { return v->kind == RawValue::Kind::scalar && v->scalar.is_null(); }

bool read_string(const RawValue* v, std::string& out) {
  if (!v || v->kind != RawValue::Kind::scalar || !v->scalar.is_string()) return false;
  out = v->scalar.get_ref<const std::string&>();
  return true;
}

// A string or null; a missing member is null.
bool read_optional_string(const RawValue* v, std::optional<std::string>& out) {
  out.reset();
  if (!v || is_null(v)) return true;
  std::string s;
  if (!read_string(v, s)) return false;
  out = std::move(s);
  return true;
}

bool read_bool(const RawValue* v, bool& out) {
  if (!v || v->kind != RawValue::Kind::scalar || !v->scalar.is_boolean()) return false;
  out = v->scalar.get<bool>();
  return true;
}

bool read_key_path(const RawValue* v, KeyPath& out) {
  if (!v || v->kind != RawValue::Kind::array) return false;
  out.clear();
  for (const auto& element : v->elements) {
    std::string segment;
    if (!read_string(&element, segment)) return false;
    out.push_back(std::move(segment));
  }
  return true;
}

// A repeated key inside a value keeps its first place and takes the last value.
Json to_json(const RawValue& v) {
  switch (v.kind) {
    case RawValue::Kind::scalar: return v.scalar;
    case RawValue::Kind::array: {
      Json out = Json::array();
      for (const auto& element : v.elements) out.push_back(to_json(element));
      return out;
    }
    case RawValue::Kind::object: {
      Json out = Json::object();
      for (size_t i = 0; i < v.member_keys.size(); ++i) out[v.member_keys[i]] = to_json(v.member_values[i]);
      return out;
    }
  }
  return nullptr;
}

// A fingerprint, a list of them, or an object of such entries by member name.
bool read_entries(const RawValue& v, Json& out) {
  if (v.kind == RawValue::Kind::scalar) {
    if (!v.scalar.is_string()) return false;
    out = v.scalar;
    return true;
  }
  if (v.kind == RawValue::Kind::array) {
    out = Json::array();
    for (const auto& element : v.elements) {
      std::string print;
      if (!read_string(&element, print)) return false;
      out.push_back(std::move(print));
    }
    return true;
  }
  out = Json::object();
  for (std::size_t i = 0; i < v.member_keys.size(); ++i) {
    if (out.contains(v.member_keys[i])) return false;
    Json entry;
    if (!read_entries(v.member_values[i], entry)) return false;
    out[v.member_keys[i]] = std::move(entry);
  }
  return true;
}

// Missing or null: none. Only an object or array of entries stands for a value we wrote whole.
bool read_optional_entries(const RawValue* v, std::optional<Json>& out) {
  out.reset();
  if (!v || is_null(v)) return true;
  if (v->kind == RawValue::Kind::scalar) return false;
  Json entries;
  if (!read_entries(*v, entries)) return false;
  out = std::move(entries);
  return true;
}

bool read_field(const RawValue& v, Field& out) {
  static constexpr std::array<std::string_view, 5> kKeys = {"path", "before", "ours", "created_parents",
                                                            "ours_entries"};
  std::array<const RawValue*, 5> m;
  if (!take_members(v, kKeys, m, 1)) return false;
  if (!read_optional_entries(m[4], out.ours_entries)) return false;
  if (!read_key_path(m[0], out.path)) return false;
  out.before = m[1] ? to_json(*m[1]) : Json(nullptr);
  if (!read_optional_string(m[2], out.ours)) return false;
  if (!m[3] || m[3]->kind != RawValue::Kind::array) return false;
  out.created_parents.clear();
  for (const auto& element : m[3]->elements) {
    KeyPath parent;
    if (!read_key_path(&element, parent)) return false;
    out.created_parents.push_back(std::move(parent));
  }
  return true;
}

bool read_file_record(const RawValue& v, FileRecord& out) {
  static constexpr std::array<std::string_view, 6> kKeys = {"path", "format", "existed",
                                                            "backup", "after", "fields"};
  std::array<const RawValue*, 6> m;
  if (!take_members(v, kKeys, m)) return false;
  std::string path, format;
  if (!read_string(m[0], path)) return false;
  out.path = std::move(path);
  if (!read_string(m[1], format)) return false;
  auto parsed = config_format_from_word(format);
  if (!parsed) return false;
  out.format = *parsed;
  if (!read_bool(m[2], out.existed)) return false;
  std::optional<std::string> backup;
  if (!read_optional_string(m[3], backup)) return false;
  out.backup.reset();
  if (backup) out.backup = std::move(*backup);
  if (!read_string(m[4], out.after)) return false;
  if (!m[5] || m[5]->kind != RawValue::Kind::array) return false;
  out.fields.clear();
  for (const auto& element : m[5]->elements) {
    Field field;
    if (!read_field(element, field)) return false;
    out.fields.push_back(std::move(field));
  }
  return true;
}

bool read_record(const RawValue& v, Record& out) {
  static constexpr std::array<std::string_view, 3> kKeys = {"tool", "model", "files"};
  std::array<const RawValue*, 3> m;
  if (!take_members(v, kKeys, m)) return false;
  if (!read_string(m[0], out.tool) || !read_string(m[1], out.model)) return false;
  if (!m[2] || m[2]->kind != RawValue::Kind::array) return false;
  for (const auto& element : m[2]->elements) {
    FileRecord file;
    if (!read_file_record(element, file)) return false;
    out.files.push_back(std::move(file));
  }
  return true;
}

}  // namespace

Expected<Record, FileError> parse_record(std::string_view text) {
  // nlohmann skips a leading byte-order mark and stops at a NUL byte as if the text
  // ended there; JSON allows neither (a NUL inside a string must be escaped).
  if (text.starts_with("\xef\xbb\xbf") || text.find('\0') != std::string_view::npos)
    return Unexpected(FileError::record());
  RawBuilder builder;
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder,
                                      nlohmann::detail::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/false);
  if (!parsed || !builder.root) return Unexpected(FileError::record());
  Record record;
  if (!read_record(*builder.root, record)) return Unexpected(FileError::record());
  return record;
}

Expected<Record, FileError> parse_tool_record(std::string_view text, std::string_view tool) {
  auto record = parse_record(text);
  if (record && record->tool != tool) return Unexpected(FileError::record());
  return record;
}

}  // namespace vc

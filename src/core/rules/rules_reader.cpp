#include "core/rules/rules_reader.hpp"

#include <array>
#include <bitset>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vc {
namespace {

// A plain parse keeps the last of two equal keys, so the document is read as a stream
// of events: a repeated field can then be seen and refused.

enum class Field { latest, minVersion, downloadUrl, downloads, defaults, hidden, blocked };
constexpr size_t kFieldCount = 7;
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "latest", "minVersion", "downloadUrl", "downloads", "defaults", "hidden", "blocked"};

std::optional<Field> field_named(std::string_view name) {
  for (size_t i = 0; i < kFieldCount; ++i)
    if (kFieldNames[i] == name) return static_cast<Field>(i);
  return std::nullopt;
}

std::string field_name(Field f) { return std::string(kFieldNames[static_cast<size_t>(f)]); }

enum class Kind { null, boolean, number, string, object, array };

const char* kind_text(Kind k) {
  switch (k) {
    case Kind::null: return "null";
    case Kind::boolean: return "boolean";
    case Kind::number: return "number";
    case Kind::string: return "string";
    case Kind::object: return "map";
    case Kind::array: return "sequence";
  }
  return "value";
}

struct Frame {
  enum class Type { top_object, top_array, map_object, string_list, download_object, download_array };
  Type type;
  Field field = Field::latest;              // map_object: the map being filled
  size_t count = 0;                         // top_array, download_array: elements read
  std::bitset<kFieldCount> seen;            // top_object: fields given so far
  std::optional<Field> pending_field;       // top_object: the field whose value comes next
  std::string pending_key;                  // map_object: the key whose value comes next
  std::vector<std::string>* list = nullptr; // string_list
  Download* download = nullptr;             // download_object, download_array
  bool url_seen = false;                    // download_object
  bool url_next = false;                    // download_object: the next value is `url`
};

class RulesSax {
 public:
  using Sax = nlohmann::json;

  bool null() { return value(Kind::null, nullptr); }
  bool boolean(bool) { return value(Kind::boolean, nullptr); }
  bool number_integer(Sax::number_integer_t) { return value(Kind::number, nullptr); }
  bool number_unsigned(Sax::number_unsigned_t) { return value(Kind::number, nullptr); }
  bool number_float(Sax::number_float_t, const Sax::string_t&) { return value(Kind::number, nullptr); }
  bool string(Sax::string_t& s) { return value(Kind::string, &s); }
  bool binary(Sax::binary_t&) { return fail("unexpected binary value"); }
  bool start_object(std::size_t) { return value(Kind::object, nullptr); }
  bool start_array(std::size_t) { return value(Kind::array, nullptr); }
  bool end_object() { return end(); }
  bool end_array() { return end(); }

  bool key(Sax::string_t& k) {
    if (skip_ > 0) return true;
    Frame& top = stack_.back();
    switch (top.type) {
      case Frame::Type::top_object: {
        top.pending_field = field_named(k);
        if (!top.pending_field) return true;  // unknown key: its value is skipped
        const auto i = static_cast<size_t>(*top.pending_field);
        if (top.seen.test(i)) return fail("duplicate field `" + k + "`");
        top.seen.set(i);
        return true;
      }
      case Frame::Type::map_object:
        top.pending_key = std::move(k);
        return true;
      case Frame::Type::download_object:
        top.url_next = k == "url";
        if (top.url_next) {
          if (top.url_seen) return fail("duplicate field `url`");
          top.url_seen = true;
        }
        return true;
      default:
        return fail("unexpected key");
    }
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return fail(e.what());
  }

  Rules rules = default_rules();
  std::optional<std::string> error;

 private:
  bool fail(std::string message) {
    if (!error) error = std::move(message);
    return false;
  }

  bool end() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  // A value the reader does not read: containers are counted through to their end.
  bool skip(Kind kind) {
    if (kind == Kind::object || kind == Kind::array) skip_ = 1;
    return true;
  }

  bool value(Kind kind, std::string* s) {
    if (skip_ > 0) {
      if (kind == Kind::object || kind == Kind::array) ++skip_;
      return true;
    }
    if (stack_.empty()) {
      if (kind == Kind::object) return push(Frame{Frame::Type::top_object});
      if (kind == Kind::array) return push(Frame{Frame::Type::top_array});
      return fail(std::string("invalid type: ") + kind_text(kind) + ", expected struct Rules");
    }
    Frame& top = stack_.back();
    switch (top.type) {
      case Frame::Type::top_object:
        if (!top.pending_field) return skip(kind);
        return field_value(*top.pending_field, kind, s);
      case Frame::Type::top_array:
        if (top.count == kFieldCount)
          return fail("invalid length " + std::to_string(kFieldCount + 1) +
                      ", expected struct Rules with at most 7 elements");
        return field_value(static_cast<Field>(top.count++), kind, s);
      case Frame::Type::map_object:
        return map_value(top.field, top.pending_key, kind);
      case Frame::Type::string_list:
        if (kind != Kind::string) return fail(std::string("invalid type: ") + kind_text(kind) + ", expected a string");
        top.list->push_back(std::move(*s));
        return true;
      case Frame::Type::download_object:
        if (!top.url_next) return skip(kind);
        if (kind != Kind::string)
          return fail(std::string("invalid type: ") + kind_text(kind) + ", expected a string for `url`");
        top.download->url = std::move(*s);
        return true;
      case Frame::Type::download_array:
        if (top.count == 1) return fail("invalid length 2, expected struct Download with at most 1 element");
        ++top.count;
        if (kind != Kind::string)
          return fail(std::string("invalid type: ") + kind_text(kind) + ", expected a string for `url`");
        top.download->url = std::move(*s);
        return true;
    }
    return fail("unexpected value");
  }

  bool field_value(Field f, Kind kind, std::string* s) {
    auto wrong = [&](const char* expected) {
      return fail(std::string("invalid type: ") + kind_text(kind) + ", expected " + expected + " for `" +
                  field_name(f) + "`");
    };
    switch (f) {
      case Field::latest:
        if (kind != Kind::string) return wrong("a string");
        rules.latest = std::move(*s);
        return true;
      case Field::downloadUrl:
        if (kind != Kind::string) return wrong("a string");
        rules.downloadUrl = std::move(*s);
        return true;
      case Field::minVersion:
        if (kind == Kind::null) {
          rules.minVersion.reset();
          return true;
        }
        if (kind != Kind::string) return wrong("a string or null");
        rules.minVersion = std::move(*s);
        return true;
      case Field::downloads:
      case Field::defaults:
      case Field::hidden:
      case Field::blocked:
        if (kind != Kind::object) return wrong("a map");
        // A given map replaces the built-in one whole.
        if (f == Field::downloads) rules.downloads.clear();
        else list_map(f).clear();
        {
          Frame frame{Frame::Type::map_object};
          frame.field = f;
          return push(std::move(frame));
        }
    }
    return fail("unexpected field");
  }

  std::map<std::string, std::vector<std::string>>& list_map(Field f) {
    if (f == Field::defaults) return rules.defaults;
    if (f == Field::hidden) return rules.hidden;
    return rules.blocked;
  }

  // A key named twice in one map: the later value replaces the earlier.
  bool map_value(Field f, const std::string& key, Kind kind) {
    if (f == Field::downloads) {
      if (kind != Kind::object && kind != Kind::array)
        return fail(std::string("invalid type: ") + kind_text(kind) + ", expected struct Download");
      Download* d = &rules.downloads[key];
      *d = Download{};
      Frame frame{kind == Kind::object ? Frame::Type::download_object : Frame::Type::download_array};
      frame.download = d;
      return push(std::move(frame));
    }
    if (kind != Kind::array)
      return fail(std::string("invalid type: ") + kind_text(kind) + ", expected a sequence in `" + field_name(f) + "`");
    auto* list = &list_map(f)[key];
    list->clear();
    Frame frame{Frame::Type::string_list};
    frame.list = list;
    return push(std::move(frame));
  }

  bool push(Frame f) {
    stack_.push_back(std::move(f));
    return true;
  }

  std::vector<Frame> stack_;
  size_t skip_ = 0;
};

}  // namespace

Expected<Rules, std::string> read_rules(std::string_view text) {
  // The parser would pass over a byte-order mark, which is not white space, and would
  // take a NUL byte for the end of the input; valid JSON holds neither.
  if (text.starts_with("\xEF\xBB\xBF")) return Unexpected(std::string("expected value at line 1 column 1"));
  if (text.find('\0') != std::string_view::npos) return Unexpected(std::string("unexpected NUL byte"));
  RulesSax sax;
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
  if (!ok || sax.error) return Unexpected(sax.error.value_or("invalid rules document"));
  return std::move(sax.rules);
}

}  // namespace vc

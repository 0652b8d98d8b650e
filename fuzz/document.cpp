// Configuration documents on arbitrary bytes, read as each of the three formats:
// parsing never crashes; an unedited document renders back to its own bytes (with the
// mark and blank rules applied); a set reads back its value, before and after a fresh
// parse of the rendered text, and setting it again changes nothing; after each change
// every line ends as the line-end rule gives it (a line that reads as before keeps its
// end, a new one gets the file's usual end as it was read); a failed set leaves the text
// as it was; a removal reads back as nothing, and the text after it as the document it
// was rendered from.
//
// Seeds: fuzz/seeds/document.sh names them; fuzz/run.sh build-fuzz/fuzz/fuzz_document
// SECONDS uses them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "platform/base/line_ends.hpp"
#include "platform/base/utf8.hpp"
#include "rng.hpp"

namespace {

using vc::ConfigFormat;
using vc::Document;
using vc::Json;
using vc::KeyPath;

// What the current edit is, for the report of a broken check.
std::string g_edit;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n%s\n", what, g_edit.c_str());
    std::abort();
  }
}

// What the unedited document must render as: its own bytes, without the mark, a blank
// JSON text as an empty object, and a final line break where env lines or a blank text
// need one (a lone CR at the end becomes a CR LF).
std::string expected_render(ConfigFormat format, std::string_view bytes, const Document& doc) {
  if (doc.bom) bytes.remove_prefix(3);
  std::string text(bytes);
  const auto line_break = [&] { return !text.empty() && text.back() == '\r' ? std::string("\n") : std::string(doc.newline); };
  if (format == ConfigFormat::json && doc.blank) text = "{}" + std::string(doc.newline);
  if (format == ConfigFormat::env && !text.empty() && text.back() != '\n') text += line_break();
  if (doc.blank && (text.empty() || text.back() != '\n')) text += line_break();
  return (doc.bom ? "\xEF\xBB\xBF" : "") + text;
}

// Line ends after a change: each line ends as the line-end rule gives it, the rule the
// editors settle every change with (platform/base/line_ends.hpp). Compared without the
// mark, which stands before the first line in both texts.
void check_line_ends(std::string_view before, std::string_view after, const Document& doc) {
  if (doc.bom) {
    before.remove_prefix(3);
    after.remove_prefix(3);
  }
  check(vc::line_end_changes(before, after, doc.newline).empty(), "a line does not end as the line-end rule gives");
}

void collect_paths(const Json& value, KeyPath& at, std::vector<KeyPath>& out) {
  if (!value.is_object() || out.size() >= 64) return;
  for (auto it = value.begin(); it != value.end() && out.size() < 64; ++it) {
    at.push_back(it.key());
    out.push_back(at);
    collect_paths(it.value(), at, out);
    at.pop_back();
  }
}

Json whole(const Document& doc) {
  switch (doc.format()) {
    case ConfigFormat::json: {
      const auto& tree = std::get<vc::jsonc::Tree>(doc.form);
      return vc::jsonc::to_json(tree, tree.root());
    }
    case ConfigFormat::toml:
      return vc::get_at_path(doc, {}).value_or(Json::object());
    case ConfigFormat::env: {
      Json vars = Json::object();
      for (const auto& line : std::get<vc::EnvLines>(doc.form).lines)
        if (auto v = vc::parse_env_line(line)) vars[v->key] = v->value;
      return vars;
    }
  }
  return Json::object();
}

const char* const kNames[] = {"model", "env", "a", "a.b", "x/y", "", "\xC3\xA9", "ANTHROPIC_MODEL", "_1", "k k"};

std::string some_text(Rng& rng, std::string_view bytes) {
  if (bytes.empty() || rng.below(3) == 0) return kNames[rng.below(std::size(kNames))];
  const std::size_t from = rng.below(bytes.size());
  std::string s(bytes.substr(from, rng.below(24)));
  if (rng.below(8) != 0) s = vc::lossy_utf8(s);  // now and then, bytes that are not UTF-8
  return s;
}

Json some_value(Rng& rng, std::string_view bytes, int depth) {
  switch (rng.below(depth > 2 ? 7 : 9)) {
    case 0: return nullptr;
    case 1: return rng.below(2) == 0;
    case 2: return static_cast<std::int64_t>(rng.next());
    case 3: return rng.next() | (1ull << 63);  // above int64
    case 4: {
      double d;
      const std::uint64_t bits = rng.next();
      std::memcpy(&d, &bits, sizeof d);
      return std::isfinite(d) ? d : 0.5;
    }
    case 5: return static_cast<double>(static_cast<std::int32_t>(rng.next()));  // whole
    case 6: return some_text(rng, bytes);
    case 7: {
      Json a = Json::array();
      for (std::size_t n = rng.below(4); n > 0; --n) a.push_back(some_value(rng, bytes, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      for (std::size_t n = rng.below(4); n > 0; --n) o[some_text(rng, bytes)] = some_value(rng, bytes, depth + 1);
      return o;
    }
  }
}

// The value a format reads back for one it was given: TOML has no null (the empty
// string is written) and no integers above int64 (written as floats).
Json as_read_back(ConfigFormat format, const Json& v) {
  if (format != ConfigFormat::toml) return v;
  if (v.is_null()) return "";
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<double>(v.get<std::uint64_t>());
  }
  if (v.is_array()) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(as_read_back(format, e));
    return a;
  }
  if (v.is_object()) {
    Json o = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) o[it.key()] = as_read_back(format, it.value());
    return o;
  }
  return v;
}

void edit_and_check(ConfigFormat format, std::string_view bytes, Rng& rng) {
  auto parsed = vc::parse_document(format, bytes);
  if (!parsed) return;
  Document doc = std::move(*parsed);
  std::vector<KeyPath> paths;
  KeyPath at;
  collect_paths(whole(doc), at, paths);

  KeyPath path;
  if (!paths.empty() && rng.below(3) != 0) path = paths[rng.below(paths.size())];
  if (path.empty() || rng.below(3) == 0) {
    for (std::size_t n = (format == ConfigFormat::env ? 0 : rng.below(3)) + 1; n > 0; --n)
      path.push_back(some_text(rng, bytes));
  }
  if (format == ConfigFormat::env && rng.below(4) != 0) path.resize(1);
  const Json value = format == ConfigFormat::env && rng.below(4) != 0 ? Json(some_text(rng, bytes))
                                                                        : some_value(rng, bytes, 0);

  const std::string before = vc::render_document(doc);
  constexpr auto replace = nlohmann::detail::error_handler_t::replace;
  g_edit = std::string("format ") + vc::config_format_word(format) + " path " +
           Json(path).dump(-1, ' ', false, replace) + " value " + value.dump(-1, ' ', false, replace);
  const auto old = vc::get_at_path(doc, path);
  const auto set = vc::set_at_path(doc, path, value);
  const std::string after = vc::render_document(doc);
  if (old && vc::json_equal(*old, value)) check(set && after == before, "an equal value changed the text");
  if (!set) {
    check(after == before, "a failed set changed the text");
  } else {
    // An equal value already there (a TOML NaN reads as null) is left as it is.
    const bool unchanged = old && vc::json_equal(*old, value);
    const Json want = unchanged ? value : as_read_back(format, value);
    const auto got = vc::get_at_path(doc, path);
    check(got && vc::json_equal(*got, want), "set does not read back");
    auto again = vc::parse_document(format, after);
    check(bool(again), "the rendered text does not parse");
    const std::string again_text = vc::render_document(*again);
    check(again->bom == doc.bom, "the mark changed");
    check_line_ends(before, after, doc);
    const auto reread = vc::get_at_path(*again, path);
    check(reread && vc::json_equal(*reread, want), "set does not read back from the text");
    check(vc::json_equal(whole(*again), whole(doc)), "the text after a set reads back as another document");
    // What a change does before it writes: the text lent to a parse and given back.
    std::string lent = after;
    const auto checked = vc::check_parsed(format, lent, [&](const Document& d) { return vc::render_document(d) == again_text; });
    check(checked && *checked && lent == after, "the text did not come back from its check");
    check(bool(vc::set_at_path(*again, path, value)) && vc::render_document(*again) == again_text,
          "setting the value again changed the text");
  }

  vc::remove_at_path(doc, path);
  check(!vc::get_at_path(doc, path), "a removed value reads back");
  const std::string removed = vc::render_document(doc);
  auto again = vc::parse_document(format, removed);
  check(bool(again), "the text after a removal does not parse");
  check(again->bom == doc.bom, "the mark changed");
  check_line_ends(after, removed, doc);
  check(!vc::get_at_path(*again, path), "a removed value reads back from the text");
  check(vc::json_equal(whole(*again), whole(doc)), "the text after a removal reads back as another document");
  const std::string removed_again = vc::render_document(*again);
  check(vc::render_document(std::move(*again)) == removed_again, "the text taken from the document changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t seed = 1469598103934665603ull;
  for (unsigned char c : bytes) seed = (seed ^ c) * 1099511628211ull;
  for (const ConfigFormat format : {ConfigFormat::json, ConfigFormat::toml, ConfigFormat::env}) {
    auto doc = vc::parse_document(format, bytes);
    std::string lent(bytes);
    const auto checked = vc::check_parsed(format, lent, [&](const Document& d) {
      return doc && vc::render_document(d) == vc::render_document(*doc);
    });
    check(bool(checked) == bool(doc) && (doc ? *checked && lent == bytes : checked.error() == doc.error()),
          "the check's parse differs");
    if (!doc) {
      check(doc.error().kind == vc::DocError::Kind::text || doc.error().line >= 1, "a syntax error on line 0");
      continue;
    }
    check(vc::render_document(*doc) == expected_render(format, bytes, *doc), "unedited text changed");

    Rng rng{seed ^ static_cast<std::uint64_t>(format)};
    for (int round = 0; round < 4; ++round) edit_and_check(format, bytes, rng);
  }
  return 0;
}

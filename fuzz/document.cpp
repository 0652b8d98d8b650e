// Configuration documents on arbitrary bytes, read as each of the three formats:
// parsing never crashes; an unedited document renders back to its own bytes (with the
// mark and blank rules applied); a set reads back its value, before and after a fresh
// parse of the rendered text, and setting it again changes nothing; an edit keeps the
// line ends of the lines it does not touch and gives new lines those of most lines; a
// failed set leaves the text as it was; a removal reads back as nothing, and the text
// after it as the document it was rendered from.
//
// Seeds: fuzz/seeds/document.sh names them; fuzz/run.sh build-fuzz/fuzz/fuzz_document
// SECONDS uses them.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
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

// One line of a text and how it ends: 0 without a line break, 1 LF, 2 CR LF. A lone CR
// at the very end counts as the start of a CR LF: whatever follows it makes one.
struct Line {
  std::string_view content;
  int end;
  bool operator==(const Line&) const = default;
};

std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      const std::string_view rest = text.substr(start);
      if (rest.back() == '\r') out.push_back({rest.substr(0, rest.size() - 1), 2});
      else out.push_back({rest, 0});
      break;
    }
    const bool cr = lf > start && text[lf - 1] == '\r';
    out.push_back({text.substr(start, lf - start - (cr ? 1 : 0)), cr ? 2 : 1});
    start = lf + 1;
  }
  return out;
}

// Line ends after an edit. Past the lines the edit left as they were at the start and
// at the end, no more lines end with the minority's kind than before (a rewritten line
// may keep its own end, a new line has the majority's), and no line of text that is
// still there has changed its end from one kind to the other (blank lines aside: an edit
// may take some and write others).
void check_line_ends(std::string_view before, std::string_view after, std::string_view newline) {
  const std::vector<Line> a = lines_of(before), b = lines_of(after);
  const int kind = newline == "\r\n" ? 2 : 1;
  const auto same = [&](const Line& x, const Line& y, bool last) {
    return x.content == y.content && (x.end == y.end || (last && x.end == 0 && y.end == kind));
  };
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && same(a[head], b[head], head + 1 == a.size())) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         same(a[a.size() - 1 - tail], b[b.size() - 1 - tail], tail == 0))
    ++tail;
  // The lines where the changed bytes begin and end, on each side. Where such a line reads
  // differently after the edit, part of it was rewritten: it is no line that is still
  // there, and a new line may happen to read like the old one (a closing brace written
  // deeper than the one it replaced).
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const auto line_at = [](const std::vector<Line>& lines, std::string_view text, std::size_t offset) {
    std::size_t i = 0;
    while (i + 1 < lines.size() && static_cast<std::size_t>(lines[i + 1].content.data() - text.data()) <= offset) ++i;
    return i;
  };
  std::set<std::size_t> rewritten[2];
  if (!a.empty() && !b.empty()) {
    for (const auto& [at_a, at_b] : {std::pair{prefix, prefix}, std::pair{before.size() - suffix, after.size() - suffix}}) {
      const std::size_t i = line_at(a, before, at_a), j = line_at(b, after, at_b);
      if (a[i].content != b[j].content) {
        rewritten[0].insert(i);
        rewritten[1].insert(j);
      }
    }
  }
  std::map<std::string_view, std::array<std::array<std::size_t, 3>, 2>> ends;  // per text: [before, after][end]
  std::size_t other[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    const std::vector<Line>& lines = side == 0 ? a : b;
    for (std::size_t i = head; i + tail < lines.size(); ++i) {
      other[side] += lines[i].end == 3 - kind;
      if (lines[i].content.find_first_not_of(" \t\r") != std::string_view::npos && !rewritten[side].count(i))
        ++ends[lines[i].content][side][lines[i].end];
    }
  }
  check(other[1] <= other[0], "a new line does not end like most lines of the file");
  for (const auto& [text, n] : ends) {
    for (int k = 1; k <= 2; ++k) {
      check(n[1][k] >= n[0][k] || n[1][3 - k] <= n[0][3 - k], "a line that is still there changed its line end");
    }
  }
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
    check_line_ends(before, after, doc.newline);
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
  check_line_ends(after, removed, doc.newline);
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

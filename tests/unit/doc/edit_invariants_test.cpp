// Edits on real-looking files in all three formats. After any set or remove the text
// re-parses, the edited path reads back the new value, every other path reads back its
// old value, and the text outside the edited lines is as it was.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc/json_equality.hpp"
#include "edit_cases.hpp"
#include "real_files.hpp"

namespace vc {
namespace {

using test::must_parse;

// Every member path of the document's value, parents before children (arrays are not
// walked: paths only name object members).
void collect_paths(const Json& value, KeyPath& at, std::vector<KeyPath>& out) {
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    at.push_back(it.key());
    out.push_back(at);
    collect_paths(it.value(), at, out);
    at.pop_back();
  }
}

// The whole document as one JSON value.
Json whole(const Document& doc) {
  switch (doc.format()) {
    case ConfigFormat::json: {
      const auto& tree = std::get<jsonc::Tree>(doc.form);
      return jsonc::to_json(tree, tree.root());
    }
    case ConfigFormat::toml:
      return get_at_path(doc, {}).value_or(Json());
    case ConfigFormat::env: {
      Json vars = Json::object();
      for (const auto& line : std::get<EnvLines>(doc.form).lines)
        if (auto v = parse_env_line(line)) vars[v->key] = v->value;
      return vars;
    }
  }
  return Json();
}

bool is_prefix(const KeyPath& a, const KeyPath& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return out;
}

// Lines that are a comment and nothing else.
std::multiset<std::string> comment_lines(const std::string& text) {
  std::multiset<std::string> out;
  for (const auto& line : lines_of(text)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const std::string_view rest = std::string_view(line).substr(start);
    if (rest.starts_with("//") || rest.starts_with("/*") || rest.starts_with("#")) out.insert(line);
  }
  return out;
}

// The lines that differ between two texts once the common leading and trailing lines
// are set aside: {old lines, new lines}.
std::pair<std::vector<std::string>, std::vector<std::string>> changed_lines(const std::string& before,
                                                                            const std::string& after) {
  const auto a = lines_of(before), b = lines_of(after);
  std::size_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
  std::size_t s = 0;
  while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  return {std::vector<std::string>(a.begin() + p, a.end() - s),
          std::vector<std::string>(b.begin() + p, b.end() - s)};
}

bool any_holds(const std::vector<std::string>& lines, const std::string& word) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(word) != l.npos; });
}

struct Edit {
  KeyPath path;
  std::optional<Json> value;  // none: remove
};

// Applies one edit to a fresh parse of `text` and checks every invariant.
void check_edit(ConfigFormat format, const std::string& text, const Edit& edit) {
  SCOPED_TRACE(::testing::PrintToString(edit.path) + (edit.value ? " = " + edit.value->dump() : " removed"));
  Document doc = must_parse(format, text);
  const Json old_all = whole(doc);
  std::vector<KeyPath> paths;
  KeyPath at;
  collect_paths(old_all, at, paths);
  const auto old_value = get_at_path(doc, edit.path);

  if (edit.value) {
    const auto set = set_at_path(doc, edit.path, *edit.value);
    ASSERT_TRUE(set) << set.error().text;
  } else {
    remove_at_path(doc, edit.path);
  }
  const std::string rendered = render_document(doc);
  const auto again = parse_document(format, rendered);
  ASSERT_TRUE(again) << "line " << again.error().line << "\n" << rendered;
  EXPECT_EQ(again->bom, doc.bom);
  EXPECT_EQ(again->crlf, doc.crlf);
  if (doc.crlf) {
    for (std::size_t i = 0; i < rendered.size(); ++i) {
      if (rendered[i] == '\n') {
        ASSERT_TRUE(i > 0 && rendered[i - 1] == '\r') << "lone LF at " << i;
      }
    }
  }
  EXPECT_EQ(rendered.starts_with("\xEF\xBB\xBF"), doc.bom);

  // The edited path.
  const auto now = get_at_path(*again, edit.path);
  if (edit.value) {
    ASSERT_TRUE(now) << rendered;
    EXPECT_TRUE(json_equal(*now, *edit.value)) << now->dump();
  } else {
    EXPECT_EQ(now, std::nullopt) << rendered;
  }
  // Every other path.
  for (const auto& q : paths) {
    if (is_prefix(q, edit.path) || is_prefix(edit.path, q)) continue;
    const auto before = get_at_path(must_parse(format, text), q);
    const auto after = get_at_path(*again, q);
    ASSERT_TRUE(before);
    ASSERT_TRUE(after) << ::testing::PrintToString(q) << " is gone:\n" << rendered;
    EXPECT_TRUE(json_equal(*before, *after)) << ::testing::PrintToString(q) << ": " << before->dump()
                                             << " became " << after->dump();
  }
  // The text outside the edit. A scalar's edit touches its own line (and, for a removal
  // in JSON, the comma on the line before); every comment on a line of its own stays.
  const bool scalar = !old_value || !old_value->is_structured();
  if (!scalar) return;
  const std::string old_text = render_document(must_parse(format, text));
  for (const auto& c : comment_lines(old_text))
    EXPECT_GE(comment_lines(rendered).count(c), 1u) << "comment lost: " << c << "\n" << rendered;
  const auto [gone, came] = changed_lines(old_text, rendered);
  const std::string& name = edit.path.back();
  if (old_value && format != ConfigFormat::env) {
    if (edit.value) {
      EXPECT_EQ(gone.size(), 1u) << rendered;
      // A structured value may take more lines of its own, starting on the key's line.
      if (!edit.value->is_structured()) {
        EXPECT_EQ(came.size(), 1u) << rendered;
      }
      EXPECT_TRUE(!came.empty() && came.front().find(name) != std::string::npos) << rendered;
    } else {
      EXPECT_LE(gone.size(), 2u) << rendered;
      EXPECT_LE(came.size(), 1u) << rendered;
    }
    EXPECT_TRUE(any_holds(gone, name)) << rendered;
  } else if (format != ConfigFormat::env) {
    // A new key: at most the line before it changes (it gets a comma).
    EXPECT_LE(gone.size(), 1u) << rendered;
    EXPECT_TRUE(any_holds(came, name)) << rendered;
  } else {
    // Every line that does not define the variable stays, in order; a set leaves one.
    auto split = [&](const std::string& t) {
      std::pair<std::vector<std::string>, int> out;
      for (const auto& line : lines_of(t)) {
        const auto var = parse_env_line(line);
        if (var && var->key == name) {
          ++out.second;
        } else {
          out.first.push_back(line);
        }
      }
      return out;
    };
    const auto [kept_before, defined_before] = split(old_text);
    const auto [kept_after, defined_after] = split(rendered);
    EXPECT_EQ(kept_after, kept_before) << rendered;
    EXPECT_EQ(defined_after, edit.value ? 1 : 0) << rendered;
  }
}

// Every path of the file: set to a new string, set to an object, removed; under every
// object a new member; new top-level and nested paths.
void sweep(ConfigFormat format, const std::string& text) {
  Document doc = must_parse(format, text);
  std::vector<KeyPath> paths;
  KeyPath at;
  collect_paths(whole(doc), at, paths);
  ASSERT_FALSE(paths.empty());
  std::vector<Edit> edits;
  for (const auto& p : paths) {
    edits.push_back({p, Json("https://api.vellumcrest.ai/v1")});
    edits.push_back({p, std::nullopt});
    if (format != ConfigFormat::env) {
      edits.push_back({p, Json::parse(R"({"name":"Vellumcrest","n":[1,2.5,true]})")});
      const auto v = get_at_path(doc, p);
      if (v && v->is_object()) edits.push_back({[&] { auto q = p; q.push_back("fresh_key"); return q; }(), Json(42)});
    }
  }
  edits.push_back({{"BRAND_NEW"}, Json("a b \"c\"")});
  if (format != ConfigFormat::env) edits.push_back({{"brand", "vellumcrest/claude-x.1", "leaf"}, Json(false)});
  for (const auto& e : edits) check_edit(format, text, e);
}

std::string with_bom_and_crlf(const std::string& text) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(EditInvariants, ClaudeCodeSettings) {
  sweep(ConfigFormat::json, test::kClaudeSettings);
  sweep(ConfigFormat::json, with_bom_and_crlf(test::kClaudeSettings));
}

TEST(EditInvariants, CodexConfig) {
  sweep(ConfigFormat::toml, test::kCodexConfig);
  sweep(ConfigFormat::toml, with_bom_and_crlf(test::kCodexConfig));
}

TEST(EditInvariants, OpencodeConfig) {
  sweep(ConfigFormat::json, test::kOpencodeConfig);
  sweep(ConfigFormat::json, with_bom_and_crlf(test::kOpencodeConfig));
}

TEST(EditInvariants, GeminiEnv) {
  sweep(ConfigFormat::env, test::kGeminiEnv);
  sweep(ConfigFormat::env, with_bom_and_crlf(test::kGeminiEnv));
}

}  // namespace
}  // namespace vc

// Table-driven edits: a text, one edit, and the exact text that must come out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"

namespace vc::test {

struct EditCase {
  const char* name;
  std::string before;
  KeyPath path;
  std::optional<Json> value;  // none: remove
  std::string after;          // the rendered text; for a failure, the unchanged text
  std::optional<DocError> error = std::nullopt;
  std::optional<Json> reads = std::nullopt;  // what a set reads back when not `value`
};

inline Document must_parse(ConfigFormat format, const std::string& text) {
  auto doc = parse_document(format, text);
  if (!doc) {
    ADD_FAILURE() << "parse failed: line " << doc.error().line << " " << doc.error().text << "\n" << text;
    return std::move(*parse_document(format, std::nullopt));
  }
  return std::move(*doc);
}

// Everything a document holds, as JSON: the JSON root, the TOML root table, the env
// variables (the later line winning).
inline Json whole_document(const Document& doc) {
  if (const auto* tree = std::get_if<jsonc::Tree>(&doc.form)) return jsonc::to_json(*tree, tree->root());
  if (const auto* env = std::get_if<EnvLines>(&doc.form)) {
    Json vars = Json::object();
    for (const auto& line : env->lines)
      if (auto v = parse_env_line(line)) vars[v->key] = v->value;
    return vars;
  }
  return get_at_path(doc, {}).value_or(Json::object());
}

inline void run_edit_cases(ConfigFormat format, const std::vector<EditCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = must_parse(format, c.before);
    if (c.value) {
      const auto set = set_at_path(doc, c.path, *c.value);
      if (c.error) {
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), *c.error) << set.error().text;
      } else {
        ASSERT_TRUE(set) << set.error().text;
      }
    } else {
      remove_at_path(doc, c.path);
    }
    const std::string text = render_document(doc);
    EXPECT_EQ(text, c.after);
    // What was rendered reads back: the edited path as set (or gone), from a fresh parse.
    const auto again = parse_document(format, text);
    ASSERT_TRUE(again) << "rendered text does not parse:\n" << text;
    EXPECT_TRUE(json_equal(whole_document(*again), whole_document(doc)))
        << "reads back as another document: " << whole_document(*again).dump();
    if (!c.error && !c.path.empty()) {
      if (c.value) {
        const Json want = c.reads.value_or(*c.value);
        const auto got = get_at_path(*again, c.path);
        ASSERT_TRUE(got);
        EXPECT_TRUE(json_equal(*got, want)) << got->dump() << " vs " << want.dump();
      } else {
        EXPECT_EQ(get_at_path(*again, c.path), std::nullopt);
      }
    }
  }
}

}  // namespace vc::test

// Key paths over TOML documents: exact texts before and after.
#include <gtest/gtest.h>

#include "edit_cases.hpp"

namespace vc {
namespace {

using test::EditCase;
using test::must_parse;
using test::run_edit_cases;

const std::string kConfig = R"(model = "gpt-5"  # chosen
n = 3
when = 1979-05-27T07:32:00Z
day = 1979-05-27
nan = nan
inf = -inf
list = [1, "two", 3.5]
inline = { a = 1, b = { c = true } }
"dotted.key" = "quoted"
site."x.y" = 2

[profiles.fast]
model = "o4"

[[servers]]
name = "one"

[[servers]]
name = "two"
)";

TEST(TomlGetAtPath, TablesAndInlineTablesByKey) {
  const Document doc = must_parse(ConfigFormat::toml, kConfig);
  const std::pair<KeyPath, std::optional<Json>> cases[] = {
      {{"model"}, Json("gpt-5")},
      {{"n"}, Json(3)},
      {{"when"}, Json("1979-05-27T07:32:00Z")},  // dates as their text
      {{"day"}, Json("1979-05-27")},
      {{"nan"}, Json(nullptr)},                  // NaN and infinities as null
      {{"inf"}, Json(nullptr)},
      {{"list"}, Json::parse(R"([1,"two",3.5])")},
      {{"inline", "b", "c"}, Json(true)},
      {{"inline"}, Json::parse(R"({"a":1,"b":{"c":true}})")},
      {{"dotted.key"}, Json("quoted")},          // a quoted key with a dot is one segment
      {{"dotted", "key"}, std::nullopt},
      {{"site", "x.y"}, Json(2)},
      {{"profiles", "fast", "model"}, Json("o4")},
      {{"profiles"}, Json::parse(R"({"fast":{"model":"o4"}})")},
      {{"servers"}, Json::parse(R"([{"name":"one"},{"name":"two"}])")},
      {{"servers", "name"}, std::nullopt},       // not through an array of tables
      {{"list", "0"}, std::nullopt},
      {{"model", "x"}, std::nullopt},
      {{"missing"}, std::nullopt},
      {{"Model"}, std::nullopt},
  };
  for (const auto& [path, want] : cases) {
    const auto got = get_at_path(doc, path);
    EXPECT_EQ(got.has_value(), want.has_value()) << ::testing::PrintToString(path);
    EXPECT_EQ(has_at_path(doc, path), want.has_value()) << ::testing::PrintToString(path);
    if (got && want) {
      EXPECT_EQ(got->dump(), want->dump()) << ::testing::PrintToString(path);
    }
  }
  // The empty path is the whole document.
  const auto all = get_at_path(doc, {});
  ASSERT_TRUE(all);
  EXPECT_EQ((*all)["profiles"]["fast"]["model"], "o4");
  EXPECT_EQ(all->size(), 12u);
}

TEST(TomlSetAtPath, ReplacesInPlaceAndAppends) {
  run_edit_cases(ConfigFormat::toml, {
      {"the value changes, the spaces and the comment after it stay",
       "a = 1  # note\nb = 2\n", {"a"}, Json(5), "a = 5  # note\nb = 2\n"},
      {"the key keeps its quoting and spacing",
       "\"a\"   =   'x'\n", {"a"}, Json("y"), "\"a\"   =   \"y\"\n"},
      {"a new key goes after the keys of its table, before the next header",
       "a = 1\n\n[t]\nx = 1\n", {"b"}, Json("s"), "a = 1\nb = \"s\"\n\n[t]\nx = 1\n"},
      {"a new key in a header table",
       "[t]\nx = 1\n\n[u]\n", {"t", "y"}, Json(true), "[t]\nx = 1\ny = true\n\n[u]\n"},
      {"missing parents are implicit tables: one header for the leaf's table",
       "model = \"m\"\n", {"model_providers", "vc", "name"}, Json("Vellumcrest"),
       "model = \"m\"\n\n[model_providers.vc]\nname = \"Vellumcrest\"\n"},
      {"into an inline table", "p = { x = 1 }\n", {"p", "y"}, Json(2), "p = { x = 1, y = 2 }\n"},
      {"a whole object is an inline table on the key's line",
       "", {"providers", "vc"}, Json::parse(R"({"type":"openai","base_url":"https://x/v1","n":null})"),
       "[providers]\nvc = { type = \"openai\", base_url = \"https://x/v1\", n = \"\" }\n",
       std::nullopt, Json::parse(R"({"type":"openai","base_url":"https://x/v1","n":""})")},
      {"a float", "a = 1\n", {"a"}, Json(2.0), "a = 2.0\n"},
      {"an unsigned integer beyond int64 becomes a float", "", {"a"},
       Json(std::uint64_t{18446744073709551615u}), "a = 18446744073709551616.0\n", std::nullopt,
       Json(18446744073709551615.0)},
      {"null becomes the empty string", "a = 1\n", {"a"}, Json(nullptr), "a = \"\"\n", std::nullopt,
       Json("")},
      {"a header table becomes a value in its place",
       "a = 1\n[t]\nx = 1\n", {"t"}, Json(2), "a = 1\nt = 2\n"},
      {"a segment with a dot is quoted", "", {"models", "vc/kimi-k2.5"}, Json(1),
       "[models]\n\"vc/kimi-k2.5\" = 1\n"},
  });
}

TEST(TomlSetAtPath, EqualValuesChangeNothing) {
  run_edit_cases(ConfigFormat::toml, {
      {"the same number", "a   =  0x10 # hex\n", {"a"}, Json(16), "a   =  0x10 # hex\n"},
      {"the same string written as a literal", "a = 'x'\n", {"a"}, Json("x"), "a = 'x'\n"},
      {"the same table, written with a header", "[t]\ny = 2\nx = 1\n", {"t"},
       Json::parse(R"({"x":1,"y":2})"), "[t]\ny = 2\nx = 1\n"},
      {"a date and its text", "d = 1979-05-27\n", {"d"}, Json("1979-05-27"), "d = 1979-05-27\n"},
  });
}

TEST(TomlSetAtPath, FailuresLeaveTheTextAsItWas) {
  const std::string text = "a = \"s\"\nl = [1]\n[[servers]]\nname = \"x\"\n";
  run_edit_cases(ConfigFormat::toml, {
      {"through a string", text, {"a", "b", "c"}, Json(1), text, DocError::blocked("a")},
      {"through an array", text, {"l", "x"}, Json(1), text, DocError::blocked("l")},
      {"through an array of tables", text, {"servers", "name"}, Json(1), text,
       DocError::blocked("servers")},
      {"empty path", text, {}, Json(1), text, DocError::blocked("")},
      {"a value that is not UTF-8", text, {"x"}, Json("\xC3"), text, DocError::blocked("x")},
  });
}

TEST(TomlSetAtPath, MissingParentsThroughAString) {
  // Where a is missing, a and a.b are made and c goes in; where a is a string, nothing.
  Document missing = must_parse(ConfigFormat::toml, "x = 1\n");
  ASSERT_TRUE(set_at_path(missing, {"a", "b", "c"}, Json("v")));
  EXPECT_EQ(render_document(missing), "x = 1\n\n[a.b]\nc = \"v\"\n");
  EXPECT_EQ(get_at_path(missing, {"a"}), Json::parse(R"({"b":{"c":"v"}})"));

  Document string = must_parse(ConfigFormat::toml, "a = \"s\"\n");
  const auto set = set_at_path(string, {"a", "b", "c"}, Json("v"));
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), DocError::blocked("a"));
  EXPECT_EQ(to_file_error(set.error(), "/c.toml"), FileError::parse("/c.toml", 0));
}

// A value deeper than the editor writes, under parents that had to be made first: the
// parents go again and the document stays usable.
TEST(TomlSetAtPath, AnEditorLimitAfterNewParentsPutsTheDocumentBack) {
  const std::string text = "# top\nkeep = 1 # c\n";
  Document doc = must_parse(ConfigFormat::toml, text);
  Json deep = Json::array();
  for (int i = 0; i < 40; ++i) deep = Json::array({deep});
  const auto set = set_at_path(doc, {"p", "q", "r"}, deep);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), DocError::blocked("r"));
  EXPECT_EQ(render_document(doc), text);
  ASSERT_TRUE(set_at_path(doc, {"p", "q"}, Json(1)));
  EXPECT_EQ(render_document(doc), text + "\n[p]\nq = 1\n");
}

// Deep inline tables and a deep value, each fine alone: together they would render a
// text that does not read back, so the set fails and the text stays.
TEST(TomlSetAtPath, AValueTooDeepAmongInlineTablesIsRefused) {
  std::string text = "keep = 1 # c\na = ";
  KeyPath path{"a"};
  for (int i = 1; i < 60; ++i) {
    text += "{ b = ";
    path.push_back("b");
  }
  text += "{ x = 1 }" + std::string(59, '}') + "\n";
  path.push_back("y");
  Document doc = must_parse(ConfigFormat::toml, text);
  Json deep = Json::array();
  for (int i = 0; i < 20; ++i) deep = Json::array({deep});
  const auto set = set_at_path(doc, path, deep);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), DocError::blocked("y"));
  EXPECT_EQ(render_document(doc), text);
  ASSERT_TRUE(set_at_path(doc, path, Json::array({1})));
  EXPECT_TRUE(parse_document(ConfigFormat::toml, render_document(doc)));
}

TEST(TomlRemoveAtPath, KeyWithItsLineAndComment) {
  run_edit_cases(ConfigFormat::toml, {
      {"the key's line and its comment go; a comment above stays",
       "# about a\na = 1 # a's own\nb = 2\n", {"a"}, std::nullopt, "# about a\nb = 2\n"},
      {"the table stays when emptied", "[t]\nx = 1\n\n[u]\ny = 2\n", {"t", "x"}, std::nullopt,
       "[t]\n\n[u]\ny = 2\n"},
      {"a whole table", "a = 1\n\n[t]\nx = 1\n", {"t"}, std::nullopt, "a = 1\n"},
      {"from an inline table", "p = { x = 1, y = 2 }\n", {"p", "x"}, std::nullopt, "p = { y = 2 }\n"},
      {"missing", "a = 1\n", {"b"}, std::nullopt, "a = 1\n"},
      {"through a value", "a = 1\n", {"a", "b"}, std::nullopt, "a = 1\n"},
      {"through an array of tables", "[[s]]\nx = 1\n", {"s", "x"}, std::nullopt, "[[s]]\nx = 1\n"},
      {"empty path", "a = 1\n", {}, std::nullopt, "a = 1\n"},
  });
}

}  // namespace
}  // namespace vc

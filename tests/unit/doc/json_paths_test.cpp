// Key paths over JSON documents with comments: exact texts before and after.
#include <gtest/gtest.h>

#include "edit_cases.hpp"

namespace vc {
namespace {

using test::EditCase;
using test::must_parse;
using test::run_edit_cases;

const std::string kSettings = R"({
  // model chosen by hand
  "model": "opus",
  "env": {
    "A": "1", // trailing note
    "B": 2
  },
  "list": [1, 2],
  "n": null
}
)";

TEST(JsonGetAtPath, MembersByNameOnly) {
  const Document doc = must_parse(ConfigFormat::json, kSettings);
  const std::pair<KeyPath, std::optional<Json>> cases[] = {
      {{}, std::nullopt},
      {{"model"}, Json("opus")},
      {{"env"}, Json::parse(R"({"A":"1","B":2})")},
      {{"env", "B"}, Json(2)},
      {{"env", "C"}, std::nullopt},
      {{"n"}, Json(nullptr)},                 // a JSON null is a value
      {{"list"}, Json::parse("[1,2]")},
      {{"list", "0"}, std::nullopt},          // arrays are not walked
      {{"model", "x"}, std::nullopt},         // through a string
      {{"n", "x"}, std::nullopt},
      {{"Model"}, std::nullopt},              // case-sensitive
      {{"env.A"}, std::nullopt},              // a segment is never split
  };
  for (const auto& [path, want] : cases) {
    const auto got = get_at_path(doc, path);
    EXPECT_EQ(got.has_value(), want.has_value()) << ::testing::PrintToString(path);
    EXPECT_EQ(has_at_path(doc, path), want.has_value()) << ::testing::PrintToString(path);
    if (got && want) {
      EXPECT_EQ(got->dump(), want->dump()) << ::testing::PrintToString(path);
    }
  }
}

TEST(JsonGetAtPath, RepeatedNamesAndEscapedNames) {
  const Document doc = must_parse(ConfigFormat::json, R"({"a": 1, "\u0062": 2, "a": 3, "x.y/z": 4})");
  EXPECT_EQ(get_at_path(doc, {"a"}), Json(3));  // the last one, as JSON readers take it
  EXPECT_EQ(get_at_path(doc, {"b"}), Json(2));
  EXPECT_EQ(get_at_path(doc, {"x.y/z"}), Json(4));
}

TEST(JsonSetAtPath, ReplacesInPlaceAndAppends) {
  run_edit_cases(ConfigFormat::json, {
      {"a value is replaced, its comment and comma stay",
       "{\n  \"a\": \"1\", // note\n  \"b\": 2\n}\n", {"a"}, Json("x"),
       "{\n  \"a\": \"x\", // note\n  \"b\": 2\n}\n"},
      {"the member keeps its name as written",
       "{\"\\u0061\" : 1}", {"a"}, Json(2), "{\"\\u0061\" : 2}"},
      {"the last of a repeated name is replaced",
       "{\"a\": 1, \"a\": 2}", {"a"}, Json(3), "{\"a\": 1, \"a\": 3}"},
      {"a new member goes after the last one",
       "{\n  \"a\": 1\n}\n", {"b"}, Json(true), "{\n  \"a\": 1,\n  \"b\": true\n}\n"},
      {"after a trailing comma the new member gets one too",
       "{\n  \"a\": 1,\n}\n", {"b"}, Json(2), "{\n  \"a\": 1,\n  \"b\": 2,\n}\n"},
      {"an empty object is made multi-line first",
       "{}\n", {"a"}, Json("x"), "{\n  \"a\": \"x\"\n}\n"},
      {"missing parents are created as multi-line objects",
       "{\n  \"x\": 1\n}\n", {"env", "ANTHROPIC_MODEL"}, Json("m"),
       "{\n  \"x\": 1,\n  \"env\": {\n    \"ANTHROPIC_MODEL\": \"m\"\n  }\n}\n"},
      {"a segment with dots and a slash is one name",
       "{}", {"provider", "vc/claude-x.1"}, Json(1),
       "{\n  \"provider\": {\n    \"vc/claude-x.1\": 1\n  }\n}"},
      {"an object value is written member by member in order",
       "{\n  \"a\": 1\n}", {"o"}, Json::parse(R"({"z":1,"a":[true,null]})"),
       "{\n  \"a\": 1,\n  \"o\": {\n    \"z\": 1,\n    \"a\": [\n      true,\n      null\n    ]\n  }\n}"},
      {"tabs are followed", "{\n\t\"a\": 1\n}", {"b"}, Json(2), "{\n\t\"a\": 1,\n\t\"b\": 2\n}"},
      {"numbers in their shortest form",
       "{\"a\": 0}", {"a"}, Json(0.1), "{\"a\": 0.1}"},
      {"an integer replaces a float of the same value",
       "{\"a\": 1.0}", {"a"}, Json(1), "{\"a\": 1}"},
      {"a float replaces an integer of the same value",
       "{\"a\": 1}", {"a"}, Json(1.0), "{\"a\": 1.0}"},
      {"a huge unsigned integer", "{}", {"a"}, Json(std::uint64_t{18446744073709551615u}),
       "{\n  \"a\": 18446744073709551615\n}"},
  });
}

TEST(JsonSetAtPath, EqualValuesChangeNothing) {
  run_edit_cases(ConfigFormat::json, {
      {"same string", "{ \"a\" :\"x\" }", {"a"}, Json("x"), "{ \"a\" :\"x\" }"},
      {"same object in another order, other layout",
       "{\"o\": {\"y\": [1, 2], \"x\": 1}}", {"o"}, Json::parse(R"({"x":1,"y":[1,2]})"),
       "{\"o\": {\"y\": [1, 2], \"x\": 1}}"},
      {"same number written differently", "{\"a\": 1.50}", {"a"}, Json(1.5), "{\"a\": 1.50}"},
      {"same null", "{\"a\": null}", {"a"}, Json(nullptr), "{\"a\": null}"},
  });
}

TEST(JsonSetAtPath, FailuresLeaveTheTextAsItWas) {
  const std::string text = "{\n  \"a\": \"s\",\n  \"o\": {\"l\": [1]}\n}\n";
  run_edit_cases(ConfigFormat::json, {
      {"empty path", text, {}, Json(1), text, DocError::blocked("")},
      {"through a string", text, {"a", "b"}, Json(1), text, DocError::blocked("a")},
      {"through an array deeper down", text, {"o", "l", "x"}, Json(1), text, DocError::blocked("l")},
      {"a value that is not UTF-8", text, {"new", "x"}, Json("\xFF"), text, DocError::blocked("x")},
      {"a member name that is not UTF-8", text, {"o", "m"}, Json::object({{"\xC3", 1}}), text,
       DocError::blocked("m")},
      {"a path segment that is not UTF-8", text, {"\xFF"}, Json(1), text, DocError::blocked("\xFF")},
  });
}

// A value that only the editor finds too deep, after the missing parents were already
// added: the parents go again.
TEST(JsonSetAtPath, AnEditorLimitAfterNewParentsPutsTheTreeBack) {
  const std::string text = "{\n  \"keep\": 1 // c\n}\n";
  Document doc = must_parse(ConfigFormat::json, text);
  Json deep = Json::array();
  for (int i = 0; i < 510; ++i) deep = Json::array({deep});
  // The value itself is writable: at the top level it fits the 512 levels.
  Document top = must_parse(ConfigFormat::json, text);
  ASSERT_TRUE(set_at_path(top, {"r"}, deep));
  const auto set = set_at_path(doc, {"p", "q", "r"}, deep);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), DocError::blocked("r"));
  EXPECT_EQ(render_document(doc), text);
  // The document is still usable.
  ASSERT_TRUE(set_at_path(doc, {"p", "q"}, Json(1)));
  EXPECT_EQ(get_at_path(doc, {"p", "q"}), Json(1));
}

TEST(JsonRemoveAtPath, MemberWithItsCommaAndOwnComment) {
  run_edit_cases(ConfigFormat::json, {
      {"the last member takes the comma before it",
       "{\n  \"a\": 1,\n  \"b\": 2\n}\n", {"b"}, std::nullopt, "{\n  \"a\": 1\n}\n"},
      {"a member takes its comma and the comment on its line; a comment above stays",
       "{\n  // about a\n  \"a\": 1, // a's own\n  \"b\": 2\n}\n", {"a"}, std::nullopt,
       "{\n  // about a\n  \"b\": 2\n}\n"},
      {"the object stays when emptied",
       "{\"env\": {\"A\": \"1\"}}", {"env", "A"}, std::nullopt, "{\"env\": {}}"},
      {"every member of a repeated name goes",
       "{\"a\": 1, \"b\": 2, \"a\": 3}", {"a"}, std::nullopt, "{\"b\": 2}"},
      {"missing", "{\"a\": 1}", {"b"}, std::nullopt, "{\"a\": 1}"},
      {"through a missing parent", "{\"a\": 1}", {"x", "a"}, std::nullopt, "{\"a\": 1}"},
      {"through a non-object", "{\"a\": [1]}", {"a", "0"}, std::nullopt, "{\"a\": [1]}"},
      {"empty path", "{\"a\": 1}", {}, std::nullopt, "{\"a\": 1}"},
  });
}

TEST(JsonBlankDocument, ANewFileGetsMultiLineObjectsAndAFinalLineBreak) {
  Document doc = std::move(*parse_document(ConfigFormat::json, std::nullopt));
  ASSERT_TRUE(set_at_path(doc, {"env", "ANTHROPIC_MODEL"}, Json("claude-x")));
  EXPECT_EQ(render_document(doc), "{\n  \"env\": {\n    \"ANTHROPIC_MODEL\": \"claude-x\"\n  }\n}\n");

  Document crlf = must_parse(ConfigFormat::json, "  \r\n");
  ASSERT_TRUE(set_at_path(crlf, {"a"}, Json(1)));
  EXPECT_EQ(render_document(crlf), "{\r\n  \"a\": 1\r\n}\r\n");
}

TEST(HasSecurityAuth, AnyValueAtSecurityAuth) {
  const std::pair<std::string, bool> cases[] = {
      {R"({"security": {"auth": {"selectedType": "x"}}})", true},
      {R"({"security": {"auth": null}})", true},
      {R"({"security": {"auth": false}})", true},
      {R"({"security": {}})", false},
      {R"({"security": "auth"})", false},
      {R"({"auth": 1})", false},
      {"", false},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(has_security_auth(must_parse(ConfigFormat::json, text)), want) << text;
  }
}

}  // namespace
}  // namespace vc

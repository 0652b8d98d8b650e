// Every edit rule as a table: the file before, the edit, the file after, exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths.hpp"

namespace vc::jsonc {
namespace {

using test::must_parse;
using test::Path;

struct SetCase {
  const char* rule;
  std::string before;
  Path path;
  Json value;
  std::string after;
};

void run_set_cases(const std::vector<SetCase>& cases) {
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.rule);
    Tree tree = must_parse(c.before);
    ASSERT_TRUE(test::set_path(tree, c.path, c.value));
    EXPECT_EQ(tree.text(), c.after);
    auto again = parse(tree.text());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(*again == tree) << "the edited index differs from a fresh parse";
    EXPECT_EQ(test::get_path(*again, c.path), c.value);
  }
}

TEST(JsoncReplace, OnlyTheValueTextChanges) {
  run_set_cases({
      {"inline member", R"({"a": 1, "b": 2})", {"a"}, "x", R"({"a": "x", "b": 2})"},
      {"comments around the value stay",
       "{\n  // lead\n  \"a\": /* before */ 1 /* after */, // tail\n  \"b\": 2\n}",
       {"a"}, true,
       "{\n  // lead\n  \"a\": /* before */ true /* after */, // tail\n  \"b\": 2\n}"},
      {"the name keeps its escapes", R"({"\u0061" : 1})", {"a"}, 2, R"({"\u0061" : 2})"},
      {"the last duplicate is the one replaced", R"({"a": 1, "a": 2})", {"a"}, 3,
       R"({"a": 1, "a": 3})"},
      {"string escapes", R"({"a": 1})", {"a"}, "line\n\"q\" \\ \x01 é",
       "{\"a\": \"line\\n\\\"q\\\" \\\\ \\u0001 é\"}"},
      {"a float that is whole keeps a fraction, so it reads back as a float", R"({"a": 1})",
       {"a"}, 2.0, R"({"a": 2.0})"},
      {"a large unsigned number", R"({"a": 1})", {"a"}, 18446744073709551615ull,
       R"({"a": 18446744073709551615})"},
      {"an object on a line of its own becomes multi-line",
       "{\n  \"a\": 1,\n  \"b\": 2\n}", {"a"}, Json::parse(R"({"x": [1, "y"], "z": {}})"),
       "{\n  \"a\": {\n    \"x\": [\n      1,\n      \"y\"\n    ],\n    \"z\": {}\n  },\n  \"b\": 2\n}"},
      {"inside a one-line object a new object stays on one line", R"({"a": 1})", {"a"},
       Json::parse(R"({"x": 1, "y": [true, null]})"), R"({"a": {"x": 1, "y": [true, null]}})"},
      {"compact spacing is copied", R"({"a":1,"b":2})", {"b"}, Json::parse("[1,2]"),
       R"({"a":1,"b":[1,2]})"},
      {"tabs", "{\n\t\"a\": {\n\t\t\"b\": 1\n\t}\n}", {"a", "b"}, Json{{"c", 1}},
       "{\n\t\"a\": {\n\t\t\"b\": {\n\t\t\t\"c\": 1\n\t\t}\n\t}\n}"},
      {"four spaces", "{\n    \"a\": 1\n}", {"a"}, Json{{"c", 1}},
       "{\n    \"a\": {\n        \"c\": 1\n    }\n}"},
      {"CR LF line ends", "{\r\n  \"a\": 1\r\n}", {"a"}, Json{{"x", 1}},
       "{\r\n  \"a\": {\r\n    \"x\": 1\r\n  }\r\n}"},
      {"a multi-line value replaced by a scalar", "{\n  \"a\": {\n    \"x\": [1, 2]\n  }, // c\n  \"b\": 0\n}",
       {"a"}, nullptr, "{\n  \"a\": null, // c\n  \"b\": 0\n}"},
      {"the space before a colon is copied", "{\n  \"a\" : 1\n}", {"a"}, Json{{"k", "v"}},
       "{\n  \"a\" : {\n    \"k\" : \"v\"\n  }\n}"},
  });
}

TEST(JsoncReplace, TheRootValueCanBeReplaced) {
  Tree tree = must_parse("// keep\n[1]\n");
  ASSERT_TRUE(replace_value(tree, tree.root(), Json{{"a", 1}}));
  EXPECT_EQ(tree.text(), "// keep\n{\n  \"a\": 1\n}\n");
  EXPECT_TRUE(*parse(tree.text()) == tree);
}

TEST(JsoncAppend, NewMembersGoAfterTheLastOneInTheFilesStyle) {
  run_set_cases({
      {"an empty root becomes multi-line", "{}", {"a"}, 1, "{\n  \"a\": 1\n}"},
      {"blanks inside an empty object are replaced", "{ }\n", {"a"}, 1, "{\n  \"a\": 1\n}\n"},
      {"empty lines inside an empty object are replaced", "{\n\n}", {"a"}, 1, "{\n  \"a\": 1\n}"},
      {"a nested empty object", "{\n  \"env\": {}\n}", {"env", "A"}, "1",
       "{\n  \"env\": {\n    \"A\": \"1\"\n  }\n}"},
      {"after the last member", "{\n  \"a\": 1\n}", {"b"}, 2, "{\n  \"a\": 1,\n  \"b\": 2\n}"},
      {"the last member's line comment stays on its line",
       "{\n  \"a\": 1 // note\n}", {"b"}, 2, "{\n  \"a\": 1, // note\n  \"b\": 2\n}"},
      {"a block comment after the last value", "{\n  \"a\": 1 /* c */\n}", {"b"}, 2,
       "{\n  \"a\": 1, /* c */\n  \"b\": 2\n}"},
      {"a trailing comma is kept and the new member gets one too", "{\n  \"a\": 1,\n}", {"b"}, 2,
       "{\n  \"a\": 1,\n  \"b\": 2,\n}"},
      {"a trailing comma with a comment", "{\n  \"a\": 1, // note\n}", {"b"}, 2,
       "{\n  \"a\": 1, // note\n  \"b\": 2,\n}"},
      {"comments on lines below the last member stay below it",
       "{\n  \"a\": 1\n  // end\n}", {"b"}, 2, "{\n  \"a\": 1,\n  \"b\": 2\n  // end\n}"},
      {"a closing brace on the last member's line", "{\n  \"a\": 1 }", {"b"}, 2,
       "{\n  \"a\": 1,\n  \"b\": 2 }"},
      {"one-line object", R"({"a": 1})", {"b"}, 2, R"({"a": 1, "b": 2})"},
      {"one-line compact object", R"({"a":1})", {"b"}, 2, R"({"a":1,"b":2})"},
      {"one-line object with a trailing comma", R"({"a": 1,})", {"b"}, 2, R"({"a": 1, "b": 2,})"},
      {"one-line separators are copied", R"({"a": 1 ,  "c": 3})", {"b"}, 2,
       R"({"a": 1 ,  "c": 3,  "b": 2})"},
      {"into an empty object holding a comment line", "{\n  \"env\": {\n    // add here\n  }\n}",
       {"env", "A"}, 1, "{\n  \"env\": {\n    // add here\n    \"A\": 1\n  }\n}"},
      {"into an empty object holding a block comment", "{ /* none */ }", {"a"}, 1,
       "{ /* none */\n  \"a\": 1\n}"},
      {"into an empty object whose comment follows the brace", "{ // none\n}", {"a"}, 1,
       "{ // none\n  \"a\": 1\n}"},
      {"the indentation unit comes from the rest of the file",
       "{\n\t\"x\": {},\n\t\"y\": 1\n}", {"x", "a"}, 1, "{\n\t\"x\": {\n\t\t\"a\": 1\n\t},\n\t\"y\": 1\n}"},
      {"four spaces", "{\n    \"a\": {}\n}", {"a", "k"}, true,
       "{\n    \"a\": {\n        \"k\": true\n    }\n}"},
      {"names are escaped", "{}", {"a\"b\\"}, 1, "{\n  \"a\\\"b\\\\\": 1\n}"},
      {"a new object is laid out one level deeper", "{\n  \"a\": 1\n}", {"b"},
       Json::parse(R"({"c": [1], "d": {"e": "f"}})"),
       "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": [\n      1\n    ],\n    \"d\": {\n      \"e\": \"f\"\n    }\n  }\n}"},
      {"CR LF line ends", "{\r\n  \"a\": 1\r\n}", {"b"}, 2, "{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}"},
      {"missing parents are created one level at a time", "{\n  \"x\": 1\n}", {"a", "b", "c"}, 1,
       "{\n  \"x\": 1,\n  \"a\": {\n    \"b\": {\n      \"c\": 1\n    }\n  }\n}"},
      {"a root after a leading comment", "// settings\n{}\n", {"a"}, 1,
       "// settings\n{\n  \"a\": 1\n}\n"},
  });
}

struct RemoveCase {
  const char* rule;
  std::string before;
  Path path;
  std::string after;
};

TEST(JsoncRemove, MembersGoWithTheirCommaAndTheirLine) {
  const std::vector<RemoveCase> cases = {
      {"the first member", "{\n  \"a\": 1,\n  \"b\": 2\n}", {"a"}, "{\n  \"b\": 2\n}"},
      {"the last member takes the comma before it", "{\n  \"a\": 1,\n  \"b\": 2\n}", {"b"},
       "{\n  \"a\": 1\n}"},
      {"comments above stay, the comment on its line goes",
       "{\n  // about a\n  \"a\": 1, // a note\n  \"b\": 2\n}", {"a"},
       "{\n  // about a\n  \"b\": 2\n}"},
      {"the previous member keeps its line comment",
       "{\n  // about a\n  \"a\": 1, // a note\n  \"b\": 2\n}", {"b"},
       "{\n  // about a\n  \"a\": 1 // a note\n}"},
      {"a trailing comma stays a trailing comma", "{\n  \"a\": 1,\n  \"b\": 2,\n}", {"b"},
       "{\n  \"a\": 1,\n}"},
      {"the only member", "{\n  \"a\": 1\n}", {"a"}, "{\n}"},
      {"the only member on one line", R"({"a": 1})", {"a"}, "{}"},
      {"one line, middle", R"({"a": 1, "b": 2, "c": 3})", {"b"}, R"({"a": 1, "c": 3})"},
      {"one line, last", R"({"a": 1, "b": 2, "c": 3})", {"c"}, R"({"a": 1, "b": 2})"},
      {"one line, first", R"({"a": 1, "b": 2, "c": 3})", {"a"}, R"({"b": 2, "c": 3})"},
      {"a multi-line value", "{\n  \"a\": {\n    \"x\": 1\n  },\n  \"b\": 2\n}", {"a"},
       "{\n  \"b\": 2\n}"},
      {"a block comment before it on its line", "{\n  /* old */ \"a\": 1,\n  \"b\": 2\n}", {"a"},
       "{\n  \"b\": 2\n}"},
      {"comment lines below the last member stay", "{\n  \"a\": 1,\n  \"b\": 2\n  // end\n}", {"b"},
       "{\n  \"a\": 1\n  // end\n}"},
      {"every member of the name", R"({"a": 1, "b": 2, "a": 3})", {"a"}, R"({"b": 2})"},
      {"CR LF line ends", "{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}", {"a"}, "{\r\n  \"b\": 2\r\n}"},
      {"two members on one line of a multi-line object", "{\n  \"a\": 1, \"b\": 2,\n  \"c\": 3\n}",
       {"a"}, "{\n  \"b\": 2,\n  \"c\": 3\n}"},
      {"nested", "{\n  \"env\": {\n    \"A\": \"1\",\n    \"B\": \"2\"\n  }\n}", {"env", "B"},
       "{\n  \"env\": {\n    \"A\": \"1\"\n  }\n}"},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.rule);
    Tree tree = must_parse(c.before);
    EXPECT_TRUE(test::remove_path(tree, c.path));
    EXPECT_EQ(tree.text(), c.after);
    auto again = parse(tree.text());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(*again == tree);
    EXPECT_FALSE(test::get_path(*again, c.path));
  }
}

TEST(JsoncRemove, AMissingMemberChangesNothing) {
  const std::string text = "{\n  \"a\": {\"b\": 1}, // c\n}";
  Tree tree = must_parse(text);
  EXPECT_FALSE(test::remove_path(tree, {"x"}));
  EXPECT_FALSE(test::remove_path(tree, {"a", "x"}));
  EXPECT_FALSE(remove_member(tree, tree.find_member(tree.root(), "a"), "B"));
  EXPECT_EQ(tree.text(), text);
}

TEST(JsoncEdits, RefuseValuesThatWouldNestTooDeep) {
  ParseOptions shallow;
  shallow.max_depth = 3;
  const std::string text = "{\"a\": {\"b\": 1}}";
  Tree tree = must_parse(text, shallow);
  const Id a = tree.find_member(tree.root(), "a");
  EXPECT_TRUE(set_member(tree, a, "b", Json::array()));
  auto deep = set_member(tree, a, "b", Json::array({Json::array()}));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, Error::Kind::too_deep);
  auto appended = append_member(tree, a, "c", Json{{"x", Json::object()}});
  ASSERT_FALSE(appended);
  EXPECT_EQ(tree.text(), "{\"a\": {\"b\": []}}");

  // A value far deeper than the stack could walk is refused, not followed.
  Json deepest = Json::array();
  for (int i = 0; i < 100000; ++i) deepest = Json::array({std::move(deepest)});
  Tree big = must_parse("{}");
  auto refused = set_member(big, big.root(), "x", deepest);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Error::Kind::too_deep);
  EXPECT_EQ(big.text(), "{}");
}

TEST(JsoncEdits, IdsBeforeTheEditStayValid) {
  Tree tree = must_parse("{\n  \"a\": {\n    \"b\": {}\n  },\n  \"z\": 1\n}");
  const Id a = tree.find_member(tree.root(), "a");
  const Id b = tree.find_member(a, "b");
  auto c = append_member(tree, b, "c", Json::object());
  ASSERT_TRUE(c);
  auto d = append_member(tree, *c, "d", 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(tree.find_member(tree.root(), "a"), a);
  EXPECT_EQ(tree.find_member(a, "b"), b);
  EXPECT_EQ(tree.raw(*d), "1");
  EXPECT_EQ(tree.raw(tree.find_member(tree.root(), "z")), "1");
  EXPECT_TRUE(*parse(tree.text()) == tree);
}

TEST(JsoncEdits, InvalidUtf8InNewTextBecomesReplacementCharacters) {
  Tree tree = must_parse("{}");
  ASSERT_TRUE(set_member(tree, tree.root(), "k\xFF", "v\xC3"));
  EXPECT_EQ(tree.text(), "{\n  \"k\xEF\xBF\xBD\": \"v\xEF\xBF\xBD\"\n}");
  EXPECT_TRUE(parse(tree.text()));
}

}  // namespace
}  // namespace vc::jsonc

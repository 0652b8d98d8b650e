// Edits pinned to exact text: what changes, and that nothing else does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toml_fixture.hpp"

namespace vc::toml {
namespace {

using test::num;
using test::Path;
using test::str;

struct SetCase {
  const char* name;
  std::string before;
  Path path;
  NewValue value;
  std::string after;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetText : public testing::TestWithParam<SetCase> {};

TEST_P(SetText, WritesExactlyThis) {
  const SetCase& c = GetParam();
  Document doc = test::parsed(c.before);
  ASSERT_EQ(test::set_path(doc, c.path, c.value), std::nullopt);
  EXPECT_EQ(doc.render(), c.after);
  Document again = test::parsed(doc.render());
  EXPECT_TRUE(test::get_path(again, c.path).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Replace, SetText,
    testing::Values(
        SetCase{"number_keeps_two_spaces_and_comment", "key = 1  # note\n", {"key"}, num(2), "key = 2  # note\n"},
        SetCase{"same_number_same_text", "key = 1  # note\n", {"key"}, num(1), "key = 1  # note\n"},
        SetCase{"string_is_escaped", "k = 'x' # c\n", {"k"}, str("a \"b\"\\\n"), "k = \"a \\\"b\\\"\\\\\\n\" # c\n"},
        SetCase{"key_text_kept", "  'my key'   =   true\n", {"my key"}, NewValue{false}, "  'my key'   =   false\n"},
        SetCase{"in_header_table", "[t]\na = 1\nb = 2\n", {"t", "a"}, str("x"), "[t]\na = \"x\"\nb = 2\n"},
        SetCase{"dotted_key", "a.b = 1 # c\nz = 0\n", {"a", "b"}, num(5), "a.b = 5 # c\nz = 0\n"},
        SetCase{"inline_member", "t = { x = 1, y = 2 }\n", {"t", "x"}, num(5), "t = { x = 5, y = 2 }\n"},
        SetCase{"nested_inline_member", "t = {a = {b = 1}, c = 2}\n", {"t", "a", "b"}, num(3),
                "t = {a = {b = 3}, c = 2}\n"},
        SetCase{"multiline_array_replaced_whole", "a = [\n  1,\n  2,\n] # c\nb = 1\n", {"a"},
                NewValue{NewValue::Array{num(3)}}, "a = [3] # c\nb = 1\n"},
        SetCase{"value_becomes_inline_table", "p = 1\n", {"p"},
                NewValue{NewValue::Table{{"type", str("x")}, {"base url", str("y")}}},
                "p = { type = \"x\", \"base url\" = \"y\" }\n"},
        SetCase{"no_final_line_break", "a = 1", {"a"}, num(2), "a = 2"},
        SetCase{"float_and_special_floats", "f = 1\n", {"f"}, NewValue{2.0}, "f = 2.0\n"},
        SetCase{"header_table_becomes_value", "a = 1\n\n[t]\nx = 1\n\n[u]\ny = 2\n", {"t"}, num(7),
                "a = 1\nt = 7\n\n[u]\ny = 2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Insert, SetText,
    testing::Values(
        SetCase{"root_after_root_keys_before_first_table", "a = 1\n# about t\n[t]\nx = 1\n", {"b"}, num(2),
                "a = 1\nb = 2\n# about t\n[t]\nx = 1\n"},
        SetCase{"root_without_keys_above_first_table_and_its_comment", "# file\n\n# about t\n[t]\nx = 1\n", {"b"},
                num(2), "# file\n\nb = 2\n\n# about t\n[t]\nx = 1\n"},
        SetCase{"empty_document", "", {"b"}, num(2), "b = 2\n"},
        SetCase{"comment_only_document_without_line_break", "# c", {"b"}, num(2), "# c\nb = 2\n"},
        SetCase{"header_table_after_its_last_key", "[t]\nx = 1\n\n# next\n[u]\n", {"t", "y"}, num(2),
                "[t]\nx = 1\ny = 2\n\n# next\n[u]\n"},
        SetCase{"header_table_without_keys", "[t]\n[u]\n", {"t", "y"}, num(2), "[t]\ny = 2\n[u]\n"},
        SetCase{"indentation_of_the_last_key", "[t]\n  x = 1\n", {"t", "y"}, num(2), "[t]\n  x = 1\n  y = 2\n"},
        SetCase{"dotted_table_after_its_last_line", "a.x = 1\nb = 2\na.y = 3\nc = 4\n", {"a", "z"}, num(5),
                "a.x = 1\nb = 2\na.y = 3\na.z = 5\nc = 4\n"},
        SetCase{"new_table_under_dotted_table_is_dotted", "a.x = 1\nb = 2\n", {"a", "n", "k"}, num(5),
                "a.x = 1\na.n.k = 5\nb = 2\n"},
        SetCase{"inline_table_member", "t = { x = 1 }\n", {"t", "y"}, str("v"), "t = { x = 1, y = \"v\" }\n"},
        SetCase{"empty_inline_table", "t = {}\n", {"t", "y"}, num(1), "t = { y = 1 }\n"},
        SetCase{"inside_inline_table_new_table_is_dotted", "t = { x = 1 }\n", {"t", "n", "k"}, num(1),
                "t = { x = 1, n.k = 1 }\n"},
        SetCase{"missing_parents_are_implicit", "x = 1\n", {"a", "b", "c"}, num(1), "x = 1\n\n[a.b]\nc = 1\n"},
        SetCase{"implicit_table_gets_header_above_its_sub_tables",
                "x = 1\n\n# github\n[mcp.github]\ncommand = \"npx\"\n", {"mcp", "timeout"}, num(5),
                "x = 1\n\n[mcp]\ntimeout = 5\n\n# github\n[mcp.github]\ncommand = \"npx\"\n"},
        SetCase{"new_table_after_parents_last_sub_table",
                "[p.a]\nx = 1\n\n[p.b]\ny = 2\n\n# other\n[q]\nz = 3\n", {"p", "c", "k"}, num(1),
                "[p.a]\nx = 1\n\n[p.b]\ny = 2\n\n[p.c]\nk = 1\n\n# other\n[q]\nz = 3\n"},
        SetCase{"new_table_at_end_of_document", "a = 1\n[t]\nx = 1", {"n", "k"}, num(1),
                "a = 1\n[t]\nx = 1\n\n[n]\nk = 1\n"},
        SetCase{"key_that_needs_quotes", "", {"a.b", "c d"}, num(1), "[\"a.b\"]\n\"c d\" = 1\n"},
        SetCase{"crlf_document_gets_crlf_lines", "a = 1\r\n[t]\r\nx = 1\r\n", {"n", "k"}, num(1),
                "a = 1\r\n[t]\r\nx = 1\r\n\r\n[n]\r\nk = 1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RemoveCase {
  const char* name;
  std::string before;
  Path path;
  std::string after;
};

void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class RemoveText : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveText, TakesOnlyItsOwnText) {
  const RemoveCase& c = GetParam();
  Document doc = test::parsed(c.before);
  EXPECT_TRUE(test::remove_path(doc, c.path));
  EXPECT_EQ(doc.render(), c.after);
  Document again = test::parsed(doc.render());
  EXPECT_FALSE(test::get_path(again, c.path).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Remove, RemoveText,
    testing::Values(
        RemoveCase{"line_and_trailing_comment_comment_above_stays", "a = 1\n# about b\nb = 2 # mine\nc = 3\n", {"b"},
                   "a = 1\n# about b\nc = 3\n"},
        RemoveCase{"last_key_of_header_table_table_stays", "[t]\nx = 1\n[u]\n", {"t", "x"}, "[t]\n[u]\n"},
        RemoveCase{"dotted_key", "a.x = 1\na.y = 2\n", {"a", "x"}, "a.y = 2\n"},
        RemoveCase{"inline_first_member", "t = { x = 1, y = 2 }\n", {"t", "x"}, "t = { y = 2 }\n"},
        RemoveCase{"inline_last_member", "t = { x = 1, y = 2 }\n", {"t", "y"}, "t = { x = 1 }\n"},
        RemoveCase{"inline_only_member", "t = { x = 1 }\n", {"t", "x"}, "t = {}\n"},
        RemoveCase{"whole_header_table_with_sub_tables", "a = 1\n\n[t]\n# inside\nx = 1\n\n[t.s]\ny = 2\n\n# u\n[u]\n",
                   {"t"}, "a = 1\n\n# u\n[u]\n"},
        RemoveCase{"table_keeps_the_comment_on_top_of_it", "a = 1\n\n# about t\n[t]\nx = 1\n", {"t"},
                   "a = 1\n\n# about t\n"},
        RemoveCase{"last_line_without_line_break", "a = 1\nb = 2", {"b"}, "a = 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TomlEdit, RemovingWhatIsNotThereChangesNothing) {
  const std::string text = "a = 'x'\n[t]\nb = 1\n";
  Document doc = test::parsed(text);
  EXPECT_FALSE(test::remove_path(doc, {"missing"}));
  EXPECT_FALSE(test::remove_path(doc, {"a", "b"}));
  EXPECT_FALSE(test::remove_path(doc, {"t", "missing"}));
  EXPECT_EQ(doc.render(), text);
}

TEST(TomlEdit, GoingThroughAValueFails) {
  Document doc = test::parsed("a = \"s\"\narr = [1]\n[[aot]]\nx = 1\n");
  EXPECT_EQ(test::set_path(doc, {"a", "b", "c"}, num(1)), EditError::not_a_table);
  EXPECT_EQ(test::set_path(doc, {"arr", "b"}, num(1)), EditError::not_a_table);
  EXPECT_EQ(test::set_path(doc, {"aot", "b"}, num(1)), EditError::not_a_table);
  auto a = doc.root().get("a");
  ASSERT_TRUE(a);
  EXPECT_FALSE(doc.insert_table(*a, "x"));
  EXPECT_EQ(doc.render(), "a = \"s\"\narr = [1]\n[[aot]]\nx = 1\n");
}

TEST(TomlEdit, InsertTableRefusesAnExistingKey) {
  Document doc = test::parsed("a = 1\n");
  auto r = doc.insert_table(doc.root(), "a");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), EditError::key_exists);
}

TEST(TomlEdit, ValuesThatCannotBeWrittenAreRefusedAndNothingChanges) {
  Document doc = test::parsed("a = 1\n");
  EXPECT_EQ(doc.set(doc.root(), "b", str("\xff")).error(), EditError::invalid_value);
  EXPECT_EQ(doc.set(doc.root(), "\xc0", num(1)).error(), EditError::invalid_value);
  NewValue twice{NewValue::Table{{"k", num(1)}, {"k", num(2)}}};
  EXPECT_EQ(doc.set(doc.root(), "a", twice).error(), EditError::invalid_value);
  EXPECT_EQ(doc.render(), "a = 1\n");
}

TEST(TomlEdit, HandlesOfRemovedItemsAreStale) {
  Document doc = test::parsed("[t]\nx = 1\n");
  auto t = doc.root().get("t");
  ASSERT_TRUE(t);
  ASSERT_TRUE(doc.remove(doc.root(), "t"));
  EXPECT_EQ(doc.set(*t, "y", num(1)).error(), EditError::stale_item);
  EXPECT_EQ(doc.render(), "");
}

TEST(TomlEdit, AnEditedKeyReadsBackBeforeRendering) {
  Document doc = test::parsed("a = 1\n");
  ASSERT_EQ(test::set_path(doc, {"p", "q", "r"}, str("v")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, {"p", "q", "r"}, str("w")), std::nullopt);
  ASSERT_EQ(test::set_path(doc, {"p", "q", "s"}, num(2)), std::nullopt);
  auto r = test::get_path(doc, {"p", "q", "r"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->string(), "w");
  EXPECT_EQ(doc.render(), "a = 1\n\n[p.q]\nr = \"w\"\ns = 2\n");
  EXPECT_TRUE(test::remove_path(doc, {"p", "q", "r"}));
  EXPECT_EQ(doc.render(), "a = 1\n\n[p.q]\ns = 2\n");
}

}  // namespace
}  // namespace vc::toml

namespace vc::toml {
namespace {

TEST(TomlEdit, TablesOfAnArrayOfTablesAreNotEdited) {
  // A header names only the last table of an array; edits never reach the others.
  Document doc = test::parsed("[[s]]\nx = 1\n[[s]]\nx = 2\n");
  const auto tables = doc.root().get("s")->elements();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(doc.set(tables[0], "y", test::num(1)).error(), EditError::not_a_table);
  EXPECT_EQ(doc.insert_table(tables[0], "t").error(), EditError::not_a_table);
  EXPECT_EQ(doc.render(), "[[s]]\nx = 1\n[[s]]\nx = 2\n");
}

TEST(TomlEdit, DepthIsBounded) {
  Document doc = test::parsed("");
  Item cur = doc.root();
  std::optional<EditError> refused;
  for (int i = 0; i < 100 && !refused; ++i) {
    auto next = doc.insert_table(cur, "k");
    if (!next) refused = next.error();
    else cur = *next;
  }
  EXPECT_EQ(refused, EditError::too_deep);
  EXPECT_TRUE(doc.set(cur, "leaf", test::num(1)));
  EXPECT_TRUE(Document::parse(doc.render()));

  NewValue deep{test::num(1)};
  for (int i = 0; i < 40; ++i) deep = NewValue{NewValue::Array{deep}};
  EXPECT_EQ(doc.set(doc.root(), "deep", deep).error(), EditError::invalid_value);
}

// The bound is on the parts of one key or header an edit writes, not on how deep the
// table is: a new key in a section or an inline table is one part wherever it sits.
TEST(TomlEdit, KeyPartsAreBoundedNotDepth) {
  const auto dotted = [](const std::string& word, int parts) {
    std::string key = word;
    for (int i = 1; i < parts; ++i) key += "." + word;
    return key;
  };
  const auto path_of = [](const std::string& word, int parts) { return Path(static_cast<std::size_t>(parts), word); };
  const auto join = [](Path a, const Path& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::string text;
    Path table;        // where the edit goes
    bool new_table;    // insert_table (else a set of a new key)
    bool fits;
  };
  const Case cases[] = {
      // As fuzzing found it: an inline table at the end of a 63-part dotted key.
      {"into an inline table 65 tables down", dotted("d", 63) + " = {a.b.c = 1, a.b.d = 2}\n",
       join(path_of("d", 63), {"a", "b"}), false, true},
      {"a table under an inline table 65 tables down", dotted("d", 63) + " = {a.b.c = 1}\n",
       join(path_of("d", 63), {"a", "b"}), true, true},
      {"into dotted tables below a 64-part header", "[" + dotted("h", 64) + "]\n" + dotted("d", 63) + " = 1\n",
       join(path_of("h", 64), path_of("d", 62)), false, true},
      {"into a 64-part header's table", "[" + dotted("h", 64) + "]\n", path_of("h", 64), false, true},
      {"a table under a 64-part header", "[" + dotted("h", 64) + "]\n", path_of("h", 64), true, false},
      {"a table under 62 dotted tables (64 parts)", dotted("d", 64) + " = 1\n", path_of("d", 62), true, true},
      {"a table under 63 dotted tables (65 parts)", "[s]\n" + dotted("d", 64) + " = 1\n",
       join({"s"}, path_of("d", 63)), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = test::parsed(c.text);
    const auto table = test::get_path(doc, c.table);
    ASSERT_TRUE(table && table->is_table());
    if (c.new_table) {
      auto made = doc.insert_table(*table, "n");
      ASSERT_EQ(bool(made), c.fits);
      if (!made) {
        EXPECT_EQ(made.error(), EditError::too_deep);
        EXPECT_EQ(doc.render(), c.text);
        continue;
      }
      ASSERT_TRUE(doc.set(*made, "k", num(5)));
    } else {
      auto set = doc.set(*table, "k", num(5));
      ASSERT_EQ(bool(set), c.fits);
      if (!set) continue;
    }
    const Path key = c.new_table ? join(c.table, {"n", "k"}) : join(c.table, {"k"});
    auto again = Document::parse(doc.render());
    ASSERT_TRUE(again) << again.error().message;
    const auto item = test::get_path(*again, key);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->integer(), 5);
  }
}

// Inline tables count towards the nesting of a value written inside them: the parser
// counts them when the text is read again.
TEST(TomlEdit, NestingCountsTheInlineTablesAround) {
  const auto nested = [](int levels) {
    NewValue v{num(1)};
    for (int i = 1; i < levels; ++i) v = NewValue{NewValue::Array{v}};
    return v;
  };
  struct Case {
    int inline_tables;
    int value_levels;
    bool fits;
  };
  const Case cases[] = {
      {60, 4, true},    // 64 levels: the parser's bound
      {60, 5, false},
      {60, 1, true},
      {40, 30, false},  // each within its own bound, too deep together
      {30, 32, true},
  };
  for (const auto& c : cases) {
    std::string text = "a = ";
    Path path{"a"};
    for (int i = 1; i < c.inline_tables; ++i) {
      text += "{ b = ";
      path.push_back("b");
    }
    text += "{ x = 1 }";
    for (int i = 1; i < c.inline_tables; ++i) text += " }";
    text += "\n";
    path.push_back("y");
    Document doc = test::parsed(text);
    const auto refused = test::set_path(doc, path, nested(c.value_levels));
    SCOPED_TRACE(std::to_string(c.inline_tables) + " inline tables, value of " +
                 std::to_string(c.value_levels) + " levels");
    if (c.fits) {
      EXPECT_EQ(refused, std::nullopt);
      EXPECT_TRUE(Document::parse(doc.render()));
    } else {
      EXPECT_EQ(refused, EditError::too_deep);
      EXPECT_EQ(doc.render(), text);
    }
  }
}

}  // namespace
}  // namespace vc::toml

namespace vc::toml {
namespace {

// A table that holds only tables of its own loses a plain header line and is implicit
// again: the text reads the same, and a key that goes into it later brings the line back.
TEST(TomlEdit, MakeImplicitTakesOffOnlyAHeaderThatHoldsNothing) {
  struct Case {
    const char* what;
    std::string text;
    Path table;
    std::optional<std::string> after;  // none: refused, the text unchanged
  };
  const std::string sub = "[p.m]\nx = 1\n";
  const Case cases[] = {
      {"the blank lines above go with it", "a = 1\n\n[p]\n\n" + sub, {"p"}, "a = 1\n\n" + sub},
      {"first in the file: the blank lines below go", "[p]\n\n" + sub, {"p"}, sub},
      {"comment lines on top of the next header stay", "# top\n\n[p]\n\n# m\n" + sub, {"p"}, "# top\n\n# m\n" + sub},
      {"after its sub-tables", sub + "\n[p]\n", {"p"}, sub},
      {"an array of tables below it", "a = 1\n\n[p]\n\n[[p.l]]\nx = 1\n", {"p"}, "a = 1\n\n[[p.l]]\nx = 1\n"},
      {"CR LF lines", "a = 1\r\n\r\n[p]\r\n\r\n[p.m]\r\nx = 1\r\n", {"p"}, "a = 1\r\n\r\n[p.m]\r\nx = 1\r\n"},
      {"a quoted key", "[\"a.b\"]\n[\"a.b\".m]\nx = 1\n", {"a.b"}, "[\"a.b\".m]\nx = 1\n"},
      {"a key of its own", "[p]\nk = 1\n\n" + sub, {"p"}, std::nullopt},
      {"a table made by dotted keys", "[p]\nd.k = 1\n\n" + sub, {"p"}, std::nullopt},
      {"a comment on the header line", "[p] # mine\n\n" + sub, {"p"}, std::nullopt},
      {"a comment of its own in the section", "[p]\n# mine\n\n" + sub, {"p"}, std::nullopt},
      {"a header written otherwise", "[ p ]\n\n" + sub, {"p"}, std::nullopt},
      {"no table under it", "[p]\n", {"p"}, std::nullopt},
      {"already implicit", sub, {"p"}, std::nullopt},
      {"an inline table", "p = { m = { x = 1 } }\n", {"p"}, std::nullopt},
      {"a table of an array of tables", "[[p]]\n[p.m]\nx = 1\n", {"p"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = test::parsed(c.text);
    const auto table = c.table.empty() ? std::optional<Item>(doc.root()) : test::get_path(doc, c.table);
    ASSERT_TRUE(table);
    const auto done = doc.make_implicit(*table);
    if (!c.after) {
      EXPECT_TRUE(!done || !*done);
      EXPECT_EQ(doc.render(), c.text);
      continue;
    }
    ASSERT_TRUE(done && *done);
    EXPECT_EQ(doc.render(), *c.after);
    const auto again = test::get_path(doc, c.table);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->has_header());
    EXPECT_TRUE(Document::parse(doc.render()));
  }

  // The root is no header table either.
  Document doc = test::parsed("a = 1\n");
  EXPECT_FALSE(*doc.make_implicit(doc.root()));

  // A key that goes in afterwards gives the table its header again.
  doc = test::parsed("a = 1\n\n[p]\n\n" + sub);
  ASSERT_TRUE(*doc.make_implicit(*doc.root().get("p")));
  ASSERT_EQ(test::set_path(doc, {"p", "k"}, num(2)), std::nullopt);
  EXPECT_EQ(doc.render(), "a = 1\n\n[p]\nk = 2\n\n" + sub);
  EXPECT_TRUE(doc.root().get("p")->has_header());
}

}  // namespace
}  // namespace vc::toml

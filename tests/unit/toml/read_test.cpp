// Reading: every kind of item, typed values, and where parse errors point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "toml_fixture.hpp"

namespace vc::toml {
namespace {

TEST(TomlRead, KindsAndTypedValues) {
  Document doc = test::parsed(
      "s = \"a\\tb\\u00e9\"\n"
      "lit = 'C:\\path'\n"
      "ml = \"\"\"\nline \\\n   joined\"\"\"\n"
      "i = 0x7f\n"
      "big = 9_223_372_036_854_775_807\n"
      "f = 6.25e-1\n"
      "nan = -nan\n"
      "inf = -inf\n"
      "b = true\n"
      "odt = 1979-05-27 07:32:00.5-07:00\n"
      "ldt = 1979-05-27T07:32:00\n"
      "ld = 1979-05-27\n"
      "lt = 07:32:00\n"
      "arr = [1, 'two', [3]]\n"
      "it = { x = 1 }\n"
      "[t]\n"
      "[[aot]]\n"
      "n = 1\n"
      "[[aot]]\n"
      "n = 2\n");
  const Item root = doc.root();
  auto kind = [&](const char* k) { return root.get(k)->kind(); };
  EXPECT_EQ(root.get("s")->string(), "a\tb\xc3\xa9");
  EXPECT_EQ(root.get("lit")->string(), "C:\\path");
  EXPECT_EQ(root.get("ml")->string(), "line joined");
  EXPECT_EQ(root.get("i")->integer(), 127);
  EXPECT_EQ(root.get("big")->integer(), 9223372036854775807);
  EXPECT_EQ(root.get("f")->floating(), 0.625);
  EXPECT_TRUE(std::isnan(*root.get("nan")->floating()));
  EXPECT_EQ(root.get("inf")->floating(), -INFINITY);
  EXPECT_EQ(root.get("b")->boolean(), true);
  EXPECT_EQ(kind("odt"), Kind::offset_datetime);
  EXPECT_EQ(root.get("odt")->raw(), "1979-05-27 07:32:00.5-07:00");
  EXPECT_EQ(kind("ldt"), Kind::local_datetime);
  EXPECT_EQ(kind("ld"), Kind::local_date);
  EXPECT_EQ(root.get("ld")->raw(), "1979-05-27");
  EXPECT_EQ(kind("lt"), Kind::local_time);
  EXPECT_EQ(kind("arr"), Kind::array);
  const auto elements = root.get("arr")->elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1].string(), "two");
  EXPECT_EQ(elements[2].elements()[0].integer(), 3);
  EXPECT_EQ(kind("it"), Kind::inline_table);
  EXPECT_TRUE(root.get("it")->is_table());
  EXPECT_EQ(kind("t"), Kind::table);
  EXPECT_EQ(kind("aot"), Kind::array_of_tables);
  EXPECT_FALSE(root.get("aot")->is_table());
  const auto tables = root.get("aot")->elements();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[1].get("n")->integer(), 2);
  EXPECT_EQ(root.get("s")->integer(), std::nullopt);  // asked as the wrong type
}

TEST(TomlRead, HexIntegerAndNegativeDecimal) {
  Document doc = test::parsed("a = 0xDEAD_beef\nb = -9223372036854775808\nc = 0o17\nd = 0b101\n");
  EXPECT_EQ(doc.root().get("a")->integer(), 0xDEADBEEF);
  EXPECT_EQ(doc.root().get("b")->integer(), INT64_MIN);
  EXPECT_EQ(doc.root().get("c")->integer(), 15);
  EXPECT_EQ(doc.root().get("d")->integer(), 5);
}

TEST(TomlRead, KeysInDocumentOrder) {
  Document doc = test::parsed("z = 1\n[b.c]\n[a]\ny = 2\n[b]\nx = 3\n");
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.root().entries()) keys.emplace_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "b", "a"}));
  std::vector<std::string> under_b;
  for (const auto& [k, v] : doc.root().get("b")->entries()) under_b.emplace_back(k);
  EXPECT_EQ(under_b, (std::vector<std::string>{"c", "x"}));
}

// Where the first LF-counted line of an error lands, as the document layer counts it.
std::size_t error_line(const std::string& text) {
  auto d = Document::parse(text);
  if (d) return 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < d.error().begin; ++i) line += text[i] == '\n';
  return line;
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::size_t line;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorLine : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorLine, PointsAtTheOffendingLine) { EXPECT_EQ(error_line(GetParam().text), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Toml, ErrorLine,
    testing::Values(ErrorCase{"third_line", "a = 1\nb = 2\nc = \n", 3},
                    ErrorCase{"third_line_crlf", "a = 1\r\nb = 2\r\nc = ?\r\n", 3},
                    ErrorCase{"third_line_after_bom", "\xEF\xBB\xBF" "a = 1\nb = 2\nc = ?\n", 3},
                    ErrorCase{"duplicate_key_at_second_definition", "a = 1\n\nb = 2\na = 3\n", 4},
                    ErrorCase{"duplicate_table", "[t]\n[u]\n[t]\n", 3},
                    ErrorCase{"unterminated_array_at_its_start", "x = 1\na = [1,\n2,\n", 2},
                    ErrorCase{"bad_escape", "a = 1\nb = \"\\q\"\n", 2},
                    ErrorCase{"invalid_utf8_in_comment", "a = 1\n# \xff\n", 2},
                    ErrorCase{"no_such_date", "d = 2023-02-29\n", 1},
                    ErrorCase{"integer_overflow", "\ni = 9223372036854775808\n", 2},
                    ErrorCase{"dotted_key_into_header_table", "[a.b]\n[a]\nb.c = 1\n", 3},
                    ErrorCase{"lone_carriage_return", "a = 1\rb = 2\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TomlRead, DeepNestingIsRefusedNotACrash) {
  EXPECT_FALSE(Document::parse("a = " + std::string(100000, '[') + std::string(100000, ']') + "\n"));
  std::string key = "a";
  for (int i = 0; i < 100000; ++i) key += ".a";
  EXPECT_FALSE(Document::parse(key + " = 1\n"));
  EXPECT_FALSE(Document::parse("[" + key + "]\n"));
}

TEST(TomlRead, EmptyAndBlankTextsAreEmptyDocuments) {
  for (const std::string text : {"", "\n", "  \t\n\n", "# only a comment"}) {
    Document doc = test::parsed(text);
    EXPECT_TRUE(doc.root().entries().empty());
    EXPECT_EQ(doc.render(), text);
  }
}

}  // namespace
}  // namespace vc::toml

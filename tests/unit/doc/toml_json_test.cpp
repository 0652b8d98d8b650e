#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/doc/toml_json.hpp"

namespace vc {
namespace {

toml::Document parse(const std::string& text) {
  auto doc = toml::Document::parse(text);
  EXPECT_TRUE(doc) << text;
  return std::move(*doc);
}

TEST(TomlToJson, ValuesTablesAndArraysOfTables) {
  const toml::Document doc = parse(R"(s = "x"
i = -9223372036854775808
f = 0.5
whole = 2.0
pnan = +nan
ninf = -inf
b = false
odt = 1979-05-27 07:32:00+01:00
ldt = 1979-05-27T07:32:00
ld = 1979-05-27
lt = 07:32:00.5
arr = [1, [2.5], { k = "v" }]
[t]
z = 1
a = 2
[[aot]]
n = 1
[[aot]]
)");
  const auto all = toml_to_json(doc.root());
  ASSERT_TRUE(all);
  const Json want = Json::parse(R"({
    "s": "x", "i": -9223372036854775808, "f": 0.5, "whole": 2.0, "pnan": null, "ninf": null,
    "b": false, "odt": "1979-05-27 07:32:00+01:00", "ldt": "1979-05-27T07:32:00",
    "ld": "1979-05-27", "lt": "07:32:00.5", "arr": [1, [2.5], {"k": "v"}],
    "t": {"z": 1, "a": 2}, "aot": [{"n": 1}, {}]})");
  EXPECT_EQ(all->dump(), want.dump());  // same kinds, same member order
  EXPECT_TRUE((*all)["whole"].is_number_float());
  EXPECT_TRUE((*all)["i"].is_number_integer());
}

TEST(TomlValueToJson, OnlyValues) {
  const toml::Document doc = parse("v = { a = [1] }\n[t]\n[[aot]]\n");
  EXPECT_EQ(toml_value_to_json(*doc.root().get("v")), Json::parse(R"({"a":[1]})"));
  EXPECT_EQ(toml_value_to_json(*doc.root().get("t")), std::nullopt);
  EXPECT_EQ(toml_value_to_json(*doc.root().get("aot")), std::nullopt);
  EXPECT_EQ(toml_value_to_json(doc.root()), std::nullopt);
}

// json_to_toml as written text: what the TOML editor makes of the converted value.
TEST(JsonToToml, KindsAsWrittenText) {
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::pair<Json, std::string> cases[] = {
      {Json(nullptr), "\"\""},
      {Json(true), "true"},
      {Json(min), "-9223372036854775808"},
      {Json(std::uint64_t{9223372036854775807u}), "9223372036854775807"},
      {Json(std::uint64_t{9223372036854775808u}), "9223372036854775808.0"},
      {Json(1.5), "1.5"},
      {Json(3.0), "3.0"},
      {Json("a\"b"), "\"a\\\"b\""},
      {Json::parse(R"([1, "x", [null]])"), "[1, \"x\", [\"\"]]"},
      {Json::parse(R"({"z": 1, "a": {"b": []}})"), "{ z = 1, a = { b = [] } }"},
      {Json::object(), "{}"},
  };
  for (const auto& [value, text] : cases) {
    toml::Document doc = parse("");
    ASSERT_TRUE(doc.set(doc.root(), "k", json_to_toml(value))) << value.dump();
    EXPECT_EQ(doc.render(), "k = " + text + "\n") << value.dump();
  }
}

}  // namespace
}  // namespace vc

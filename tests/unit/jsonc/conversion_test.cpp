#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "paths.hpp"

namespace vc::jsonc {
namespace {

using test::must_parse;

Json value_of(const std::string& text) {
  Tree tree = must_parse(text);
  return to_json(tree, tree.root());
}

struct NumberCase {
  std::string text;
  Json::value_t type;
  std::string dumped;
};

TEST(JsoncToJson, IntegersStayApartFromFloatingNumbers) {
  const std::vector<NumberCase> cases = {
      {"0", Json::value_t::number_integer, "0"},
      {"-0", Json::value_t::number_integer, "0"},
      {"42", Json::value_t::number_integer, "42"},
      {"-42", Json::value_t::number_integer, "-42"},
      {"9223372036854775807", Json::value_t::number_integer, "9223372036854775807"},
      {"-9223372036854775808", Json::value_t::number_integer, "-9223372036854775808"},
      {"9223372036854775808", Json::value_t::number_unsigned, "9223372036854775808"},
      {"18446744073709551615", Json::value_t::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Json::value_t::number_float, "1.8446744073709552e+19"},
      {"-9223372036854775809", Json::value_t::number_float, "-9.223372036854776e+18"},
      {"1.0", Json::value_t::number_float, "1.0"},
      {"1e2", Json::value_t::number_float, "100.0"},
      {"-0.5E-3", Json::value_t::number_float, "-0.0005"},
      {"1e400", Json::value_t::number_float, "null"},  // an infinity; nlohmann prints null
      {"1e-400", Json::value_t::number_float, "0.0"},
  };
  for (const NumberCase& c : cases) {
    const Json v = value_of(c.text);
    EXPECT_EQ(v.type(), c.type) << c.text;
    EXPECT_EQ(v.dump(), c.dumped) << c.text;
  }
  EXPECT_TRUE(std::isinf(value_of("-1e400").get<double>()));
  EXPECT_LT(value_of("-1e400").get<double>(), 0);
}

TEST(JsoncToJson, StringsDecodeTheirEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("é😀")", "\xC3\xA9\xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string("\0", 1)},
      // Lone surrogates have no UTF-8 form: each becomes U+FFFD.
      {R"("\ud800")", "\xEF\xBF\xBD"},
      {R"("\udc00x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(value_of(text), Json(expected)) << text;
  }
}

TEST(JsoncToJson, ContainersKeepOrderAndTheLastDuplicateWins) {
  EXPECT_EQ(value_of("// c\n{\"b\": 1, /* c */ \"a\": [true, null, {}, []], }").dump(),
            R"({"b":1,"a":[true,null,{},[]]})");
  // Like nlohmann's reader: the first place, the last value.
  EXPECT_EQ(value_of(R"({"a": 1, "b": 2, "a": 3})").dump(), R"({"a":3,"b":2})");
  std::string big = "{";
  for (int i = 0; i < 100; ++i) big += "\"k" + std::to_string(i % 40) + "\": " + std::to_string(i) + ",";
  big += "}";
  const Json v = value_of(big);
  ASSERT_EQ(v.size(), 40u);
  EXPECT_EQ(v.begin().key(), "k0");
  EXPECT_EQ(v["k0"], 80);
  EXPECT_EQ(v["k39"], 79);
}

TEST(JsoncNumberText, ShortestTextThatReadsBackTheSameNumber) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json(0), "0"},
      {Json(-7), "-7"},
      {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Json(2.0), "2.0"},
      {Json(-0.0), "-0.0"},
      {Json(1e20), "1e20"},
      {Json(123456789.0), "123456789.0"},
      {Json(0.1), "0.1"},
      {Json(-1.5), "-1.5"},
      {Json(1e21), "1e21"},
      {Json(1e-7), "1e-7"},
      {Json(1.2345e-300), "1.2345e-300"},
      {Json(5e-324), "5e-324"},
      {Json(std::numeric_limits<double>::max()), "1.7976931348623157e308"},
      {Json(std::numeric_limits<double>::infinity()), "null"},
      {Json(std::nan("")), "null"},
  };
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(number_text(number), text) << number.dump();
    if (text != "null" && number.is_number_float()) {
      EXPECT_EQ(value_of(text).get<double>(), number.get<double>()) << text;
    }
  }
}

TEST(JsoncMemberName, DecodesTheNameAsWritten) {
  Tree tree = must_parse(R"({"a\u0062\n": 1})");
  const Id m = tree.first_child(tree.root());
  EXPECT_EQ(tree.raw_key(m), R"("a\u0062\n")");
  EXPECT_EQ(member_name(tree, m), "ab\n");
  EXPECT_EQ(member_name(tree, tree.root()), "");
}

}  // namespace
}  // namespace vc::jsonc

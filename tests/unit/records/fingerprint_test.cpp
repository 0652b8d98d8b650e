#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/engine/fingerprint.hpp"
#include "core/engine/json_text.hpp"

namespace vc {
namespace {

Json parse(const std::string& text) { return Json::parse(text); }

TEST(CanonicalJson, SortsObjectKeysAtEveryLevelAndKeepsArrayOrder) {
  const Json v = parse(R"({"b":[1,"x",{"z":0,"y":[{"q":1,"p":2}]}],"a":{"d":null,"c":true}})");
  EXPECT_EQ(compact_json_text(canonical_json(v)), R"({"a":{"c":true,"d":null},"b":[1,"x",{"y":[{"p":2,"q":1}],"z":0}]})");
}

TEST(CanonicalJson, KeysCompareAsBytes) {
  // Upper case before lower, a prefix before its extensions, non-ASCII after "~".
  const Json v = parse(R"({"b":1,"\u00e9":2,"ab":3,"~":4,"B":5,"a":6,"":7})");
  EXPECT_EQ(compact_json_text(canonical_json(v)), "{\"\":7,\"B\":5,\"a\":6,\"ab\":3,\"b\":1,\"~\":4,\"\xc3\xa9\":2}");
}

TEST(CanonicalJson, ScalarsAreUnchanged) {
  for (const char* text : {"null", "true", "0", "-5", "1.5", "\"s\"", "[]", "{}"})
    EXPECT_EQ(canonical_json(parse(text)), parse(text)) << text;
}

TEST(Fingerprint, IsSha256OfTheCompactCanonicalText) {
  struct Case {
    const char* json;
    const char* hex;
  };
  const Case cases[] = {
      {R"("x")", "ba2df4903a2c14e86dc3bcca58911b44ac1d2514b7227bf6eb08cfb978f55a1b"},
      {R"(["x"])", "cd65ea2c2ad99e94a85b1b6df72efef9cb2ed0ae933a60c32ce16317f7d7d6aa"},
      {R"({"b":2,"a":1})", "43258cff783fe7036d8a43033f830adfc60ec037382473548ac742b888292777"},
      {"1", "6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b"},
      {"1.0", "d0ff5974b6aa52cf562bea5921840c032a860a91a3512f7fe8f768f6bbe005f6"},
      {R"({"b":[1,"x"],"a":{"d":null,"c":true}})", "582165beb9dc97d37ab12d65c9d5ff785e7a736798669e05ffc7ce355e8b3054"},
  };
  for (const auto& c : cases) EXPECT_EQ(fingerprint(parse(c.json)), c.hex) << c.json;
}

TEST(Fingerprint, TellsValuesApartOnlyByContent) {
  EXPECT_NE(fingerprint("x"), fingerprint(Json::array({"x"})));
  EXPECT_EQ(fingerprint(parse(R"({"a":1,"b":2})")), fingerprint(parse(R"({"b":2,"a":1})")));
  EXPECT_NE(fingerprint(1), fingerprint(1.0));
  EXPECT_NE(fingerprint(parse("[1,2]")), fingerprint(parse("[2,1]")));
  EXPECT_NE(fingerprint(nullptr), fingerprint("null"));
  EXPECT_EQ(fingerprint(5), fingerprint(5u));  // signed or unsigned, the same integer
}

TEST(JsonNumberText, IntegersAndShortestDoubles) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-42, "-42"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {100.0, "100.0"},
      {0.5, "0.5"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1.2345e16, "1.2345e16"},
      {1e100, "1e100"},
      {-1.5e300, "-1.5e300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {0.30000000000000004, "0.30000000000000004"},
      {18446744073709551616.0, "1.8446744073709552e19"},  // just past 64 bits: a double
  };
  for (const auto& c : cases) EXPECT_EQ(json_number_text(c.value), c.text) << c.text;
}

TEST(JsonNumberText, ValuesThatAreNotFiniteAreWrittenNull) {
  EXPECT_EQ(json_number_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json_number_text(std::nan("")), "null");
}

TEST(JsonStringText, EscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80\""},
      {"", R"("")"},
      // Escapes at both ends and between runs of plain bytes.
      {"\nab\"cd\x01", R"("\nab\"cd\u0001")"},
      {"ab\ncd", R"("ab\ncd")"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_json_string(out, c.in);
    EXPECT_EQ(out, "x" + c.out);
    EXPECT_EQ(json_string_size(c.in), c.out.size()) << c.out;
  }
}

TEST(CompactJsonText, HasNoWhiteSpace) {
  EXPECT_EQ(compact_json_text(parse(R"( { "a" : 1 , "b" : [ true , null , { } , [ ] ] } )")),
            R"({"a":1,"b":[true,null,{},[]]})");
}

TEST(PrettyJsonText, EmptyContainersAndScalarsStayOnOneLine) {
  EXPECT_EQ(pretty_json_text(parse("[]")), "[]");
  EXPECT_EQ(pretty_json_text(parse("{}")), "{}");
  EXPECT_EQ(pretty_json_text(parse("1.0")), "1.0");
  EXPECT_EQ(pretty_json_text(parse(R"({"a":[[],{}]})")), "{\n  \"a\": [\n    [],\n    {}\n  ]\n}");
}

}  // namespace
}  // namespace vc

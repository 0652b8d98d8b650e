// The official TOML test suite: every valid case parses to the expected value and
// comes back byte for byte; every invalid case is refused with a span inside the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/toml/toml.hpp"
#include "support/temp_dir.hpp"

namespace vc::toml {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> cases(const char* folder) {
  std::vector<std::string> out;
  const fs::path root = vc::test::testdata_dir() / "toml-test" / folder;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().extension() == ".toml") out.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - 5);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The suite's tagged form of a parsed item.
json tagged(const Item& item) {
  const auto leaf = [](const char* type, std::string value) { return json{{"type", type}, {"value", std::move(value)}}; };
  switch (item.kind()) {
    case Kind::table:
    case Kind::inline_table: {
      json o = json::object();
      for (const auto& [key, child] : item.entries()) o[std::string(key)] = tagged(child);
      return o;
    }
    case Kind::array:
    case Kind::array_of_tables: {
      json a = json::array();
      for (const Item& e : item.elements()) a.push_back(tagged(e));
      return a;
    }
    case Kind::string: return leaf("string", *item.string());
    case Kind::integer: return leaf("integer", std::to_string(*item.integer()));
    case Kind::floating: {
      const double d = *item.floating();
      if (std::isnan(d)) return leaf("float", "nan");
      if (std::isinf(d)) return leaf("float", d < 0 ? "-inf" : "inf");
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", d);
      return leaf("float", buf);
    }
    case Kind::boolean: return leaf("bool", *item.boolean() ? "true" : "false");
    case Kind::offset_datetime: return leaf("datetime", std::string(item.raw()));
    case Kind::local_datetime: return leaf("datetime-local", std::string(item.raw()));
    case Kind::local_date: return leaf("date-local", std::string(item.raw()));
    case Kind::local_time: return leaf("time-local", std::string(item.raw()));
  }
  return nullptr;
}

// Date-times compare by value: 't' and 'z' in either case, a space for 'T', and
// trailing zeros of a fraction of a second mean nothing.
std::string normal_datetime(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (s.size() > 10 && s[10] == ' ') s[10] = 'T';
  const auto dot = s.find('.');
  if (dot != std::string::npos) {
    std::size_t end = dot + 1;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    std::size_t keep = end;
    while (keep > dot + 1 && s[keep - 1] == '0') --keep;
    if (keep == dot + 1) keep = dot;
    s.erase(keep, end - keep);
  }
  return s;
}

bool same_leaf(const json& got, const json& want, std::string* why) {
  const std::string type = want["type"];
  const std::string g = got["value"], w = want["value"];
  if (got["type"] != want["type"]) {
    *why = "type " + got["type"].get<std::string>() + " instead of " + type;
    return false;
  }
  bool same;
  if (type == "float") {
    const double a = std::strtod(g.c_str(), nullptr), b = std::strtod(w.c_str(), nullptr);
    same = (std::isnan(a) && std::isnan(b)) || a == b;
  } else if (type == "integer") {
    same = std::stoll(g) == std::stoll(w);
  } else if (type.rfind("date", 0) == 0 || type == "time-local") {
    same = normal_datetime(g) == normal_datetime(w);
  } else {
    same = g == w;
  }
  if (!same) *why = "value " + g + " instead of " + w;
  return same;
}

bool same(const json& got, const json& want, const std::string& path, std::string* why) {
  const bool want_leaf = want.is_object() && want.size() == 2 && want.contains("type") && want.contains("value") &&
                         want["value"].is_string();
  if (want_leaf) {
    if (!got.is_object() || !got.contains("type")) {
      *why = path + ": not a value";
      return false;
    }
    std::string leaf_why;
    if (!same_leaf(got, want, &leaf_why)) {
      *why = path + ": " + leaf_why;
      return false;
    }
    return true;
  }
  if (want.is_object()) {
    if (!got.is_object() || got.size() != want.size()) {
      *why = path + ": table differs: " + got.dump();
      return false;
    }
    for (const auto& [k, v] : want.items()) {
      if (!got.contains(k)) {
        *why = path + "." + k + ": missing";
        return false;
      }
      if (!same(got[k], v, path + "." + k, why)) return false;
    }
    return true;
  }
  if (!got.is_array() || got.size() != want.size()) {
    *why = path + ": array differs";
    return false;
  }
  for (std::size_t i = 0; i < want.size(); ++i)
    if (!same(got[i], want[i], path + "[" + std::to_string(i) + "]", why)) return false;
  return true;
}

class ValidCase : public testing::TestWithParam<std::string> {};

TEST_P(ValidCase, ParsesToTheExpectedValueAndRoundTrips) {
  const fs::path dir = vc::test::testdata_dir() / "toml-test" / "valid";
  const std::string text = vc::test::read_file(dir / GetParam());
  auto doc = Document::parse(text);
  ASSERT_TRUE(doc) << doc.error().message << " at " << doc.error().begin;
  EXPECT_EQ(doc->render(), text);
  fs::path expected_path = dir / GetParam();
  expected_path.replace_extension(".json");
  const json want = json::parse(vc::test::read_file(expected_path));
  std::string why;
  EXPECT_TRUE(same(tagged(doc->root()), want, "", &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(TomlTest, ValidCase, testing::ValuesIn(cases("valid")), test_name);

class InvalidCase : public testing::TestWithParam<std::string> {};

TEST_P(InvalidCase, IsRefusedWithASpanInTheText) {
  const std::string text =
      vc::test::read_file(vc::test::testdata_dir() / "toml-test" / "invalid" / GetParam());
  auto doc = Document::parse(text);
  ASSERT_FALSE(doc) << "parsed: " << GetParam();
  EXPECT_FALSE(doc.error().message.empty());
  EXPECT_LE(doc.error().begin, doc.error().end);
  EXPECT_LE(doc.error().end, text.size());
}

INSTANTIATE_TEST_SUITE_P(TomlTest, InvalidCase, testing::ValuesIn(cases("invalid")), test_name);

TEST(TomlTestSuite, IsThere) {
  EXPECT_GT(cases("valid").size(), 100u);
  EXPECT_GT(cases("invalid").size(), 300u);
}

}  // namespace
}  // namespace vc::toml

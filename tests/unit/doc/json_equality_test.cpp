#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/doc/json_equality.hpp"

namespace vc {
namespace {

struct Case {
  const char* name;
  Json a;
  Json b;
  bool equal;
};

Json big_object(bool reversed, int changed = -1) {
  Json o = Json::object();
  for (int k = 0; k < 20; ++k) {
    const int i = reversed ? 19 - k : k;
    o["k" + std::to_string(i)] = i == changed ? Json(-1) : Json(i);
  }
  return o;
}

TEST(JsonEqual, KindsNumbersAndMemberOrder) {
  const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"int and float of one value", 1, 1.0, false},
      {"signed and unsigned integer", Json(std::int64_t{7}), Json(std::uint64_t{7}), true},
      {"negative and huge unsigned", Json(std::int64_t{-1}), Json(big), false},
      {"unsigned max", Json(big), Json(big), true},
      {"floats", 1.5, 1.5, true},
      {"zero and negative zero", 0.0, -0.0, false},
      {"nan", std::nan(""), std::nan(""), false},
      {"string and number", "1", 1, false},
      {"boolean and number", true, 1, false},
      {"null", nullptr, nullptr, true},
      {"null and empty object", nullptr, Json::object(), false},
      {"strings by bytes", "a", "A", false},
      {"objects in any order", Json::parse(R"({"a":1,"b":[2]})"), Json::parse(R"({"b":[2],"a":1})"), true},
      {"nested objects in any order", Json::parse(R"({"o":{"x":1,"y":2}})"), Json::parse(R"({"o":{"y":2,"x":1}})"), true},
      {"objects differ in a value kind", Json::parse(R"({"a":1})"), Json::parse(R"({"a":1.0})"), false},
      {"object with an extra member", Json::parse(R"({"a":1})"), Json::parse(R"({"a":1,"b":2})"), false},
      {"objects with other names", Json::parse(R"({"a":1})"), Json::parse(R"({"b":1})"), false},
      {"arrays keep order", Json::parse("[1,2]"), Json::parse("[2,1]"), false},
      {"arrays of other length", Json::parse("[1]"), Json::parse("[1,1]"), false},
      {"array element kinds", Json::parse("[1]"), Json::parse("[1.0]"), false},
      {"large objects in any order", big_object(false), big_object(true), true},
      {"large objects with one change", big_object(false), big_object(true, 13), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_equal(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(json_equal(c.b, c.a), c.equal) << c.name << " (swapped)";
  }
}

// The reason this function exists: nlohmann's == calls 1 and 1.0 equal and cares about
// the order of ordered objects.
TEST(JsonEqual, DiffersFromTheLibraryOperator) {
  EXPECT_TRUE(Json(1) == Json(1.0));
  EXPECT_FALSE(json_equal(Json(1), Json(1.0)));
  const Json ab = Json::parse(R"({"a":1,"b":2})");
  const Json ba = Json::parse(R"({"b":2,"a":1})");
  EXPECT_FALSE(ab == ba);
  EXPECT_TRUE(json_equal(ab, ba));
}

}  // namespace
}  // namespace vc

#include <re2/re2.h>
#include <gtest/gtest.h>

#include "core/diag/redaction.hpp"

namespace vc {
namespace {

TEST(HomePattern, EmptyHomeGivesNoPattern) { EXPECT_EQ(build_home_pattern(""), nullptr); }

TEST(HomePattern, SpaceMatchesItselfAndPercent20) {
  const auto re = build_home_pattern("/Users/Ann Lee");
  ASSERT_NE(re, nullptr);
  EXPECT_TRUE(RE2::FullMatch("/Users/Ann Lee", *re));
  EXPECT_TRUE(RE2::FullMatch("/Users/Ann%20Lee", *re));
  EXPECT_FALSE(RE2::FullMatch("/Users/Ann_Lee", *re));
  EXPECT_FALSE(RE2::FullMatch("/users/ann lee", *re));
}

TEST(HomePattern, RegexCharactersMatchOnlyThemselves) {
  const std::string home = "/home/a.b*(c)+[d]{2}|e^$?\\f";
  const auto re = build_home_pattern(home);
  ASSERT_NE(re, nullptr);
  EXPECT_TRUE(RE2::FullMatch(home, *re));
  EXPECT_FALSE(RE2::FullMatch("/home/aXb*(c)+[d]{2}|e^$?\\f", *re));
  EXPECT_FALSE(RE2::PartialMatch("/home/e", *re));
}

TEST(HomePattern, NonUtf8BytesCountAsReplacementCharacter) {
  const auto re = build_home_pattern("/home/j\xf6rg");
  ASSERT_NE(re, nullptr);
  EXPECT_TRUE(RE2::FullMatch("/home/j\ufffdrg", *re));
}

TEST(HomePattern, NonAsciiHome) {
  const auto re = build_home_pattern("/home/J\u00f6rg \u6587");
  ASSERT_NE(re, nullptr);
  EXPECT_TRUE(RE2::FullMatch("/home/J\u00f6rg%20\u6587", *re));
}

}  // namespace
}  // namespace vc

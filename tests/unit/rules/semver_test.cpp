#include <gtest/gtest.h>

#include "platform/semver/semver.hpp"

namespace vc {
namespace {

TEST(SemVer, ReadsTheStrictGrammar) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1.1.0", true},
      {"0.0.0", true},
      {"10.20.30", true},
      {"1.1.2-prerelease+meta", true},
      {"1.0.0-alpha.beta.1", true},
      {"1.0.0-0A.is.legal", true},
      {"1.0.0-alpha-a.b-c", true},
      {"1.0.0+0.build.1-rc.10000aaa-kk-0.1", true},
      {"1.0.0-rc.1+build.01", true},  // leading zeros are fine in build metadata
      {"99999999999999999999999.1.0", true},
      {"", false},
      {"1.1", false},
      {"1.2.3.4", false},
      {"01.2.0", false},
      {"1.02.0", false},
      {"1.2.00", false},
      {"V1.2.0", false},
      {"v1.2.0", false},
      {" 1.2.0", false},
      {"1.2.0 ", false},
      {"1.2.0-", false},
      {"1.2.0+", false},
      {"1.2.0-01", false},
      {"1.2.0-a..b", false},
      {"1.2.0-a_b", false},
      {"1.2.0+a+b", false},
      {"1.2.0+é", false},
      {"-1.2.0", false},
      {"1.-2.0", false},
      {"+1.2.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text).has_value(), c.valid) << c.text;
}

TEST(SemVer, SplitsCorePreReleaseAndBuild) {
  auto v = parse_semver("1.0.0-alpha-a.b-c+b-1.2");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, "1");
  EXPECT_EQ(v->pre, (std::vector<std::string>{"alpha-a", "b-c"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"b-1", "2"}));
  EXPECT_EQ(semver_text(*v), "1.0.0-alpha-a.b-c+b-1.2");
}

TEST(SemVer, PrecedenceFollowsSemVersExampleChain) {
  const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",  "1.0.0-beta.2",
                         "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",            "1.0.1",       "1.1.0",
                         "2.0.0",         "10.0.0",      "99999999999999999999.0.0"};
  const size_t n = sizeof chain / sizeof *chain;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      auto a = parse_semver(chain[i]);
      auto b = parse_semver(chain[j]);
      ASSERT_TRUE(a && b);
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(compare_semver(*a, *b), expected) << chain[i] << " vs " << chain[j];
    }
}

TEST(SemVer, BuildMetadataTakesNoPart) {
  EXPECT_EQ(compare_semver(*parse_semver("1.1.0+7"), *parse_semver("1.1.0")), 0);
  EXPECT_EQ(compare_semver(*parse_semver("1.1.0-rc.1+a"), *parse_semver("1.1.0-rc.1+b")), 0);
}

TEST(SemVer, NumericIdentifiersCompareAsNumbersAndBelowAlphanumeric) {
  EXPECT_LT(compare_semver(*parse_semver("1.0.0-2"), *parse_semver("1.0.0-10")), 0);
  EXPECT_LT(compare_semver(*parse_semver("1.0.0-99"), *parse_semver("1.0.0-a")), 0);
  EXPECT_LT(compare_semver(*parse_semver("1.0.0-B"), *parse_semver("1.0.0-a")), 0);  // ASCII order
  EXPECT_LT(compare_semver(*parse_semver("1.9.0"), *parse_semver("1.10.0")), 0);
}

}  // namespace
}  // namespace vc

#include <gtest/gtest.h>

#include <optional>

#include "core/rules/rules_reader.hpp"
#include "core/rules/version_gate.hpp"

namespace vc {
namespace {

Rules with_minimum(std::optional<std::string> minimum) {
  Rules r = default_rules();
  r.minVersion = std::move(minimum);
  return r;
}

TEST(VersionGate, RunningVersionAgainstTheMinimum) {
  struct Case {
    std::optional<std::string> minimum;
    bool open;
  };
  const Case cases[] = {
      {std::nullopt, true},
      {"", true},            // malformed: blocks nothing
      {"1.1", true},
      {"V1.2.0", true},      // upper-case V stays and makes it malformed
      {"01.2.0", true},
      {" 2.0.0", true},
      {"2.0.0 ", true},
      {"v", true},
      {"1.1.0", true},
      {"v1.1.0", true},
      {"vv1.1.0", true},
      {"1.1.0-beta", true},  // a pre-release is below its release
      {"1.1.0+7", true},     // build metadata takes no part
      {"1.0.9", true},
      {"0.99.99", true},
      {"1.1.1-alpha", false},
      {"1.1.1", false},
      {"v1.2.0", false},
      {"vvv2.0.0", false},
      {"2.0.0", false},
      {"1.10.0", false},
  };
  for (const auto& c : cases) {
    const Rules rules = with_minimum(c.minimum);
    EXPECT_EQ(version_meets_minimum(rules, running_version()), c.open) << c.minimum.value_or("<none>");
    auto gate = ensure_version_allowed(rules);
    EXPECT_EQ(gate.has_value(), c.open) << c.minimum.value_or("<none>");
    if (!gate) {
      EXPECT_EQ(gate.error(), Problem::blocked());
    }
  }
}

TEST(VersionGate, TestsAnyGivenVersion) {
  const Rules rules = with_minimum("2.0.0-rc.2");
  EXPECT_FALSE(version_meets_minimum(rules, *parse_semver("2.0.0-rc.1")));
  EXPECT_TRUE(version_meets_minimum(rules, *parse_semver("2.0.0-rc.2")));
  EXPECT_TRUE(version_meets_minimum(rules, *parse_semver("2.0.0-rc.10")));
  EXPECT_TRUE(version_meets_minimum(rules, *parse_semver("2.0.0")));
}

TEST(VersionGate, DocumentWithOnlyAMinimumClosesTheGateAndKeepsTheRest) {
  auto read = read_rules(R"({"minVersion":"2.0.0"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->defaults, default_rules().defaults);
  EXPECT_EQ(read->hidden, default_rules().hidden);
  auto gate = ensure_version_allowed(*read);
  ASSERT_FALSE(gate);
  EXPECT_EQ(problem_log_name(gate.error()), "blocked");
}

TEST(VersionGate, BlockedListNamesTheRunningVersionExactly) {
  auto read = read_rules(R"({"blocked":{"cc":["1.0.0","1.1.0"],"cx":["1.1.0 "],"oc":["v1.1.0"],"km":["1.1"],
                                        "gm":["1.1.0+7"],"wb":[],"CD":["1.1.0"]}})");
  ASSERT_TRUE(read);
  const std::pair<const char*, bool> cases[] = {
      {"cc", true}, {"cx", false}, {"oc", false}, {"km", false}, {"gm", false},
      {"wb", false}, {"cd", false},  // the key is matched exactly: CD is another tool
      {"zz", false},
  };
  for (const auto& [tool, blocked] : cases) EXPECT_EQ(running_version_blocked(*read, tool), blocked) << tool;
  for (const char* tool : {"cc", "cx", "oc", "cd", "km", "gm", "wb"})
    EXPECT_FALSE(running_version_blocked(default_rules(), tool)) << tool;
}

TEST(VersionGate, RunningVersionReads) { EXPECT_EQ(semver_text(running_version()), "1.1.0"); }

}  // namespace
}  // namespace vc

#include <gtest/gtest.h>

#include <string>

#include "platform/base/expected.hpp"

namespace vc {
namespace {

Expected<int, std::string> half(int n) {
  if (n % 2) return Unexpected(std::string("odd"));
  return n / 2;
}

TEST(Expected, CarriesValueOrError) {
  auto ok = half(4);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 2);
  auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "odd");
  EXPECT_EQ(bad.value_or(7), 7);
}

TEST(Expected, VoidCarriesOnlyTheError) {
  Expected<void, std::string> fine;
  EXPECT_TRUE(fine);
  Expected<void, std::string> failed = Unexpected(std::string("no"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no");
}

}  // namespace
}  // namespace vc

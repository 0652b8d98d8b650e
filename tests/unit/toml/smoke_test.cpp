#include <gtest/gtest.h>

#include "platform/toml/toml.hpp"

namespace vc::toml {
namespace {

TEST(TomlSmoke, RoundTrip) {
  auto d = Document::parse("a = 1 # x\n[t]\nb = \"s\"\n");
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->render(), "a = 1 # x\n[t]\nb = \"s\"\n");
}

}  // namespace
}  // namespace vc::toml

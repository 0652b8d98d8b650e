#include <gtest/gtest.h>

#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, trimmed;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\u00a0a b\u3000", "a b"},
      {"\u2028\u2029x\u205f\u202f", "x"},
      {"\u200bx\u200b", "\u200bx\u200b"},   // zero-width space is not White_Space
      {"\ufeffx", "\ufeffx"},               // nor is a byte-order mark
      {" \xff ", "\xff"},                   // ill-formed bytes are kept, not trimmed
      {"\u0085x\u1680", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.trimmed) << testing::PrintToString(c.in);
  EXPECT_TRUE(is_white_space_only(" \u3000\n"));
  EXPECT_FALSE(is_white_space_only(" . "));
  EXPECT_EQ(white_space_length_at("a\u3000", 1), 3u);
  EXPECT_EQ(white_space_length_at("a\u3000", 0), 0u);
  EXPECT_EQ(white_space_length_at("\xe3\x80", 0), 0u);  // cut short
}

}  // namespace
}  // namespace vc

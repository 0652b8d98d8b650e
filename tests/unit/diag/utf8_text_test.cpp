#include <gtest/gtest.h>

#include "core/diag/utf8_text.hpp"

namespace vc {
namespace {

TEST(NextCodePoint, DecodesAndFlagsIllFormedSequences) {
  struct Case {
    std::string text;
    char32_t code_point;
    std::size_t advance;
    bool well_formed;
  } cases[] = {
      {"a", 'a', 1, true},
      {"\u00e9", 0xE9, 2, true},
      {"\u20ac", 0x20AC, 3, true},
      {"\U0001F600", 0x1F600, 4, true},
      {"\ufffd", 0xFFFD, 3, true},               // a real U+FFFD
      {"\xf0\x9f\x98" "A", 0xFFFD, 3, false},  // three bytes consumed, still a substitution
      {"\xe2\x82", 0xFFFD, 2, false},
      {"\x80", 0xFFFD, 1, false},
      {"\xc0\xaf", 0xFFFD, 1, false},
      {"\xed\xa0\x80", 0xFFFD, 1, false},
      {"\xf4\x90\x80\x80", 0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    bool ok = !c.well_formed;
    EXPECT_EQ(next_code_point(c.text, i, &ok), c.code_point) << c.text;
    EXPECT_EQ(i, c.advance) << c.text;
    EXPECT_EQ(ok, c.well_formed) << c.text;
  }
}

TEST(CharBoundary, NeverSplitsACharacter) {
  const std::string s = "ab\u20acc";  // a b [3 bytes] c
  EXPECT_EQ(char_boundary_at_most(s, 10), s.size());
  EXPECT_EQ(char_boundary_at_most(s, 5), 5u);
  EXPECT_EQ(char_boundary_at_most(s, 4), 2u);
  EXPECT_EQ(char_boundary_at_most(s, 3), 2u);
  EXPECT_EQ(char_boundary_at_most(s, 0), 0u);
}

}  // namespace
}  // namespace vc

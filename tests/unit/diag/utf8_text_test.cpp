#include <gtest/gtest.h>

#include "core/diag/utf8_text.hpp"

namespace vc {
namespace {

TEST(Utf8Lossy, ValidTextUnchanged) {
  for (std::string s : {"", "plain", "\u00e9\u20ac\U0001F600", "\ufffd"}) {
    EXPECT_TRUE(is_valid_utf8(s)) << s;
    EXPECT_EQ(utf8_lossy(s), s);
  }
}

TEST(Utf8Lossy, MaximalSubpartsBecomeOneReplacementEach) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\x80", "\ufffd"},
      {"a\xff" "b", "a\ufffdb"},
      {"\xe2\x82", "\ufffd"},
      {"\xe2\x82" "a", "\ufffda"},
      {"\xf0\x9f\x98", "\ufffd"},
      {"\xf0\x9f\x98" "A", "\ufffdA"},  // three bytes consumed, still a substitution
      {"\xc0\x80", "\ufffd\ufffd"},
      {"\xe0\x80\x80", "\ufffd\ufffd\ufffd"},
      {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},
      {"\xed\xbf\xbf", "\ufffd\ufffd\ufffd"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(is_valid_utf8(c.in));
    EXPECT_EQ(utf8_lossy(c.in), c.out);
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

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

namespace vc {
namespace {

// The word-at-a-time scans must find a byte at every offset of a word and past it.
TEST(ByteScan, FindsTheFirstSpecialByteAtEveryOffset) {
  struct Scan {
    std::size_t (*find)(std::string_view, std::size_t);
    std::vector<std::string> hits;
    std::vector<std::string> misses;
  } scans[] = {
      {find_non_ascii, {"\xc3", "\x80", "\xff"}, {"\x7f", "\"", "\x01", "~"}},
      {find_non_ascii_or_control, {"\xc3", "\x01", "\x1f", "\x7f", "\n", std::string(1, '\0')}, {" ", "\"", "\\", "~"}},
      {find_non_ascii_quote_or_backslash, {"\xc3", "\"", "\\"}, {"\x01", "\x7f", " ", "'"}},
  };
  for (const auto& s : scans) {
    for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 17u}) {
      for (const auto& miss : s.misses) {
        std::string text(len, 'a');
        for (std::size_t k = 0; k < len; k += 3) text[k] = miss[0];
        EXPECT_EQ(s.find(text, 0), len);
      }
      for (std::size_t at = 0; at < len; ++at)
        for (const auto& hit : s.hits) {
          std::string text(len, 'a');
          text[at] = hit[0];
          EXPECT_EQ(s.find(text, 0), at) << "len " << len << " at " << at;
          EXPECT_EQ(s.find(text, at + 1), len);
        }
    }
  }
}

TEST(ByteScan, WellFormedCheck) {
  EXPECT_TRUE(is_well_formed_utf8(""));
  EXPECT_TRUE(is_well_formed_utf8(std::string(20, 'a') + "\u00e9" + std::string(20, 'b') + "\U0001F600"));
  EXPECT_FALSE(is_well_formed_utf8(std::string(20, 'a') + "\xc3"));
  EXPECT_FALSE(is_well_formed_utf8(std::string(9, 'a') + "\xf0\x9f\x98" "A"));
}

}  // namespace
}  // namespace vc

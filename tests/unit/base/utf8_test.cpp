#include <gtest/gtest.h>

#include "platform/base/utf8.hpp"

namespace vc {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(Utf8, IllFormedSequencesBecomeOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string in, out;
    std::size_t bad;  // first ill-formed byte, npos when valid
  };
  const std::size_t ok = std::string::npos;
  const std::vector<Case> cases = {
      {"plain", "plain", ok},
      {"\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80", ok},
      {"a\xFF" "b", std::string("a") + kFffd + "b", 1},
      {"\xC0\xAF", std::string(kFffd) + kFffd, 0},              // overlong
      {"\xED\xA0\x80", std::string(kFffd) + kFffd + kFffd, 0},  // surrogate
      {"\xF4\x90\x80\x80", std::string(kFffd) + kFffd + kFffd + kFffd, 0},  // past U+10FFFF
      {"\xE2\x80", kFffd, 0},                                   // cut short: one subpart
      {"x\xF0\x9F\x98", std::string("x") + kFffd, 1},
      {"\xE2\x80" "A", std::string(kFffd) + "A", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << testing::PrintToString(c.in);
    std::size_t bad = ok;
    EXPECT_EQ(valid_utf8(c.in, &bad), c.bad == ok);
    EXPECT_EQ(bad, c.bad);
  }
}

TEST(Utf8, TheFirstBadByteIsFoundAtAnyPlaceInALongAsciiText) {
  // ASCII is checked a word at a time: a fault in any lane of a word, in the tail
  // shorter than a word, or after a well-formed sequence that ends inside a word, is
  // still found at its own byte.
  for (std::size_t length : {1u, 7u, 8u, 9u, 31u, 64u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const std::string bad : {"\xFF", "\x80", "\xE2\x80"}) {
        std::string text(length, 'a');
        text.replace(at, 1, bad);
        std::size_t found = std::string::npos;
        EXPECT_FALSE(valid_utf8(text, &found)) << length << " " << at;
        EXPECT_EQ(found, at) << length << " " << at;
      }
      std::string fine(length, 'a');
      fine.replace(at, 1, "\xC3\xA9");
      EXPECT_TRUE(valid_utf8(fine)) << length << " " << at;
      fine += "\xF0";  // cut short at the very end
      std::size_t found = std::string::npos;
      EXPECT_FALSE(valid_utf8(fine, &found));
      EXPECT_EQ(found, fine.size() - 1);
    }
  }
}

TEST(Utf8, SequenceLength) {
  const std::string s = "a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80\x80";
  EXPECT_EQ(utf8_sequence_length(s, 0), 1u);
  EXPECT_EQ(utf8_sequence_length(s, 1), 2u);
  EXPECT_EQ(utf8_sequence_length(s, 3), 3u);
  EXPECT_EQ(utf8_sequence_length(s, 6), 4u);
  EXPECT_EQ(utf8_sequence_length(s, 10), 0u);  // a lone continuation byte
}

}  // namespace
}  // namespace vc

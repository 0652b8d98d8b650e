#include <gtest/gtest.h>

#include "core/engine/utf8_text.hpp"

namespace vc {
namespace {

const std::string kFffd = "\xef\xbf\xbd";

TEST(Utf8Text, LossyReplacesEachMaximalIllFormedPart) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ascii", "abc", "abc"},
      {"two three four bytes", "\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80"},
      {"stray continuation", "a\x80z", "a" + kFffd + "z"},
      {"byte never used", "\xff\xfe", kFffd + kFffd},
      {"truncated at end", "a\xe2\x82", "a" + kFffd},
      {"truncated before ascii", "\xe2\x82x", kFffd + "x"},
      {"truncated four-byte", "\xf0\x9f\x98", kFffd},
      {"overlong two-byte", "\xc0\xaf", kFffd + kFffd},
      {"overlong three-byte", "\xe0\x80\xaf", kFffd + kFffd + kFffd},
      {"surrogate", "\xed\xa0\x80", kFffd + kFffd + kFffd},
      {"above U+10FFFF", "\xf4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"highest scalar", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << c.name;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.name;
  }
}

TEST(Utf8Text, PathTextOfANonUtf8Path) {
  EXPECT_EQ(path_text("/tmp/caf\xe9.json"), "/tmp/caf" + kFffd + ".json");
  EXPECT_EQ(path_text(""), "");
}

}  // namespace
}  // namespace vc

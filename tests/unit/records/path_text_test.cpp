#include <gtest/gtest.h>

#include "core/engine/path_text.hpp"

namespace vc {
namespace {

const std::string kFffd = "\xef\xbf\xbd";

TEST(PathText, IllFormedPartsOfAPathBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "/home/u/.claude/settings.json", "/home/u/.claude/settings.json"},
      {"empty", "", ""},
      {"well-formed non-ASCII", "/home/\xc3\xa9/\xe2\x86\x92/\xf0\x9f\x98\x80", "/home/\xc3\xa9/\xe2\x86\x92/\xf0\x9f\x98\x80"},
      {"Latin-1 byte", "/tmp/caf\xe9.json", "/tmp/caf" + kFffd + ".json"},
      {"two bad bytes", "/\xff\xfe", "/" + kFffd + kFffd},
      {"truncated sequence", "/a\xe2\x82/b", "/a" + kFffd + "/b"},
      {"overlong", "/\xc0\xaf", "/" + kFffd + kFffd},
      {"surrogate", "/\xed\xa0\x80", "/" + kFffd + kFffd + kFffd},
  };
  for (const auto& c : cases) EXPECT_EQ(path_text(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace vc

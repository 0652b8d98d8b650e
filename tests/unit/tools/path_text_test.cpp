#include "core/tools/path_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(PathText, EachMaximalInvalidSubsequenceBecomesOneReplacement) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"ascii", "abc/def", "abc/def"},
      {"empty", "", ""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation byte", "a\x80z", "a" + R + "z"},
      {"overlong two-byte form", "\xC0\x80", R + R},
      {"overlong three-byte form", "\xE0\x80\x80", R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"byte that never starts a sequence", "\xF5x", R + "x"},
      {"truncated at the end", "a\xE2\x82", "a" + R},
      {"truncated before ascii", "\xE2\x82" "A", R + "A"},
      {"truncated four-byte sequence", "\xF0\x9F\x98" "b", R + "b"},
      {"two broken leads", "\xC3\xC3", R + R},
      {"latin-1 text", "caf\xe9", "caf" + R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(path_text(std::filesystem::path(c.in)), c.out);
  }
}

}  // namespace
}  // namespace vc

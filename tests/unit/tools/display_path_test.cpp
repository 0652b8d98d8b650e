#include "core/tools/display_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc {
namespace {

namespace fs = std::filesystem;

TEST(DisplayPath, HomePrefixIsComparedComponentByComponent) {
  struct Case {
    const char* home;
    const char* path;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"/Users/me", "/Users/me/.codex/config.toml", "~/.codex/config.toml"},
      {"/Users/me", "/Users/me", "~/"},
      {"/Users/me", "/Users/me/", "~/"},
      {"/Users/me/", "/Users/me/a", "~/a"},
      {"/Users/me", "/Users/me//a/b", "~/a/b"},
      {"/Users/me", "/Users/mex/x", "/Users/mex/x"},
      {"/Users/me", "/Users/m", "/Users/m"},
      {"/Users/me", "/Users", "/Users"},
      {"/Users/me", "/opt/cc/settings.json", "/opt/cc/settings.json"},
      {"/Users/me", "Users/me/a", "Users/me/a"},
      {"/Users/me", "relative/file", "relative/file"},
      {"/Users/me", "", ""},
      {"/Users/my name", "/Users/my name/.claude/settings.json", "~/.claude/settings.json"},
      {"", "/Users/me/a", "/Users/me/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " | " + c.path);
    EXPECT_EQ(display_path(fs::path(c.home), fs::path(c.path)), c.shown);
  }
}

TEST(DisplayPath, BytesThatAreNotUtf8AreShownAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string home;
    std::string path;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"under home", "/Users/me", "/Users/me/caf\xe9/x", "~/caf\xEF\xBF\xBD/x"},
      {"outside home", "/Users/me", "/tmp/\xff\xfe.toml", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD.toml"},
      {"a home that is not UTF-8", "/h/\xff", "/h/\xff/x", "~/x"},
      // Homes are compared as bytes: a different invalid byte is a different folder.
      {"a look-alike of a home that is not UTF-8", "/h/\xfe", "/h/\xff/x", "/h/\xEF\xBF\xBD/x"},
      {"valid UTF-8 stays", "/Users/me", "/Users/me/\xC3\xA9t\xC3\xA9", "~/\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_path(fs::path(c.home), fs::path(c.path)), c.shown);
  }
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(DisplayPath, EachInvalidSequenceBecomesOneReplacementCharacter) {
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
    EXPECT_EQ(display_path(fs::path("/Users/me"), fs::path(c.in)), c.out);
  }
}

}  // namespace
}  // namespace vc

// The page's call text: hostile nesting is refused before a tree exists, and half of a
// UTF-16 surrogate pair reads as U+FFFD instead of spoiling the whole call.
#include <gtest/gtest.h>

#include "platform/shell/call_text.hpp"

namespace vc::shell {
namespace {

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

std::string call_with_message(const std::string& escaped) {
  return R"({"cmd":"log_ui_error","args":{"message":")" + escaped + R"(","stack":""}})";
}

TEST(CallText, UnpairedSurrogateEscapesReadAsReplacementCharacter) {
  struct Case {
    std::string escaped;   // as JSON.stringify writes it
    std::string expected;  // the UTF-8 text the body sees
  };
  const std::vector<Case> cases = {
      {R"(cut \ud83d)", "cut \xEF\xBF\xBD"},                                  // high half at the end
      {R"(\ud800x)", "\xEF\xBF\xBDx"},                                        // high half before a letter
      {R"(\uDC00 low)", "\xEF\xBF\xBD low"},                                  // low half alone, upper case
      {R"(\ude00\ud83d)", "\xEF\xBF\xBD\xEF\xBF\xBD"},                        // pair in the wrong order
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},              // lone high, then a pair
      {R"(\ud83d\u0041)", "\xEF\xBF\xBD" "A"},                                // high half, then no low half
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},                                // a whole pair is kept
      {R"(\\ud800)", "\\ud800"},                                              // an escaped backslash, not an escape
      {R"(\"\ud800\")", "\"\xEF\xBF\xBD\""},                                  // after an escaped quote
      {R"(\u00e9\ufffd)", "\xC3\xA9\xEF\xBF\xBD"},                            // other escapes untouched
  };
  for (const auto& c : cases) {
    auto call = read_call_text(call_with_message(c.escaped));
    ASSERT_TRUE(call) << c.escaped << ": " << call.error();
    EXPECT_EQ((*call)["args"]["message"], c.expected) << c.escaped;
    EXPECT_EQ((*call)["cmd"], "log_ui_error");
  }
  // A surrogate escape in a member name is repaired the same way.
  auto key = read_call_text(R"({"cmd":"x","args":{"\udfff":1}})");
  ASSERT_TRUE(key);
  EXPECT_TRUE((*key)["args"].contains("\xEF\xBF\xBD"));
}

TEST(CallText, NestingBeyondTheLimitIsRefusedWithTheShellsText) {
  const std::string refusal = "malformed call: nested deeper than 128 levels";
  struct Case {
    std::string text;
    bool accepted;
  };
  auto in_args = [](const std::string& value) { return R"({"cmd":"boot","args":{"a":)" + value + "}}"; };
  const std::vector<Case> cases = {
      {in_args(nested(126)), true},  // 2 + 126 = 128 levels
      {in_args(nested(127)), false},
      {nested(100000), false},
      {std::string(100000, '['), false},
      {in_args(R"(")" + std::string(1000, '[') + R"(")"), true},  // brackets inside a text do not count
  };
  for (const auto& c : cases) {
    auto call = read_call_text(c.text);
    EXPECT_EQ(call.has_value(), c.accepted) << c.text.substr(0, 80);
  }
  auto deep = read_call_text(nested(100000));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), refusal);
  auto deep_objects = read_call_text(R"({"cmd":"boot","args":)" + std::string(200, '{') + "}}");
  ASSERT_FALSE(deep_objects);
  EXPECT_EQ(deep_objects.error(), refusal);
}

TEST(CallText, TextThatIsNoJsonIsAMalformedCall) {
  for (const std::string text : {"", "{", R"({"cmd":"boot",})", R"({"cmd":"\u12"})", R"({"cmd":"\ud800)"}) {
    auto call = read_call_text(text);
    ASSERT_FALSE(call) << text;
    EXPECT_EQ(call.error(), "malformed call") << text;
  }
}

}  // namespace
}  // namespace vc::shell

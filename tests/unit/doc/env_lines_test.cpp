#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/doc/env_lines.hpp"

namespace vc {
namespace {

struct LineCase {
  std::string line;
  std::optional<EnvVariable> defines;
};

TEST(ParseEnvLine, KeysExportAndValues) {
  const LineCase cases[] = {
      {"KEY=value", EnvVariable{"KEY", "value"}},
      {"export KEY=v", EnvVariable{"KEY", "v"}},
      {"  export KEY = v ", EnvVariable{"KEY", "v"}},
      {"export  KEY=v", EnvVariable{"KEY", "v"}},       // the rest is trimmed again
      {"exportKEY=v", EnvVariable{"exportKEY", "v"}},   // no space: part of the key
      {"export\tKEY=v", std::nullopt},                  // "export\tKEY" is no key
      {"export KEY", std::nullopt},
      {" KEY\t=\tv\t", EnvVariable{"KEY", "v"}},
      {"\xE3\x80\x80KEY=v\xC2\xA0", EnvVariable{"KEY", "v"}},  // U+3000 and U+00A0 trim too
      {"KEY=", EnvVariable{"KEY", ""}},
      {"KEY=a=b", EnvVariable{"KEY", "a=b"}},
      {"_K9=1", EnvVariable{"_K9", "1"}},
      // Comments and things that are no variable.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"# comment", std::nullopt},
      {"#KEY=1", std::nullopt},
      {"KEY-X=2", std::nullopt},
      {"K Y=1", std::nullopt},
      {"=1", std::nullopt},
      {"KEY", std::nullopt},
      {"\xC3\x84KEY=1", std::nullopt},  // a non-ASCII letter
  };
  for (const auto& c : cases) EXPECT_EQ(parse_env_line(c.line), c.defines) << c.line;
}

TEST(ParseEnvLine, QuotedAndBareValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"KEY='a b'", "a b"},
      {"KEY='a \\\" b'", "a \\\" b"},      // single quotes: taken literally
      {"KEY=\"a b\"", "a b"},
      {"KEY=\"say \\\"hi\\\"\"", "say \"hi\""},
      {"KEY=\"C:\\\\dir\\\\\"", "C:\\dir\\"},
      {"KEY=\"\"", ""},
      {"KEY=''", ""},
      {"KEY='", "'"},                      // one character: no pair of quotes
      {"KEY=\"", "\""},
      // Quoted and then a comment: the quoted value, as shells and dotenv read it.
      {"KEY='a b' # note", "a b"},
      {"KEY=\"x\" # c", "x"},
      {"KEY=\"AIzaSyA-own-key\" # personal", "AIzaSyA-own-key"},
      {"export KEY=\"x\"\t#c", "x"},
      {"KEY=\"x\"  \t # c # d", "x"},
      {"KEY=\"say \\\"hi\\\"\" # c", "say \"hi\""},   // an escaped quote does not close
      {"KEY=\"dir\\\\\" # c", "dir\\"},                  // an escaped backslash does not escape
      {"KEY='C:\\' # c", "C:\\"},                      // single quotes: no escapes
      {"KEY=\"a\" # \"b\"", "a"},                      // the comment may end with a quote
      {"KEY='a' # 'b'", "a"},
      // Anything else after the closing quote: not a quoted value.
      {"KEY=\"x\"#c", "\"x\"#c"},                      // no white space before the #
      {"KEY=\"x\" y # c", "\"x\" y"},
      {"KEY=\"x # c", "\"x"},                          // never closed
      {"KEY='x\" # c", "'x\""},
      {"KEY=\"a\" \"b\"", "a\" \"b"},                    // begins and ends with a quote
      {"KEY=a#b", "a#b"},
      {"KEY=a #b", "a"},
      {"KEY=a \t #b", "a"},                // white space before the comment goes
      {"KEY=a\t#b", "a\t#b"},              // only a space starts a comment
      {"KEY=  padded  ", "padded"},
      {"KEY=https://api.example.com/v1", "https://api.example.com/v1"},
  };
  for (const auto& [line, value] : cases) {
    const auto var = parse_env_line(line);
    ASSERT_TRUE(var) << line;
    EXPECT_EQ(var->key, "KEY");
    EXPECT_EQ(var->value, value) << line;
  }
}

// Change records of earlier builds hold a quoted value that a comment follows as it read
// then: bare text, quotes included. Restore reads the backup's line that way too.
TEST(ParseEnvLine, QuotedValueBeforeACommentAsBareText) {
  const std::pair<std::string, std::string> cases[] = {
      {"KEY='a b' # note", "'a b'"},
      {"KEY=\"AIzaSyA-own-key\" # personal", "\"AIzaSyA-own-key\""},
      {"KEY=\"x\"\t# c", "\"x\"\t# c"},  // only " #" began a comment
      {"KEY=\"a b\"", "a b"},           // the other forms read alike
      {"KEY='a b'", "a b"},
      {"KEY=a # c", "a"},
  };
  for (const auto& [line, value] : cases) {
    const auto var = parse_env_line(line, QuotedComment::bare_text);
    ASSERT_TRUE(var) << line;
    EXPECT_EQ(var->value, value) << line;
  }
}

TEST(EnvValueText, BareOnlyForTheSafeSet) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://api.vellumcrest.ai/v1", "https://api.vellumcrest.ai/v1"},
      {"v1beta", "v1beta"},
      {"-_./:@+=,", "-_./:@+=,"},
      {"vc-ABC123", "vc-ABC123"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir", "\"C:\\\\dir\""},
      {"\\\"", "\"\\\\\\\"\""},
      {"$HOME", "\"$HOME\""},
      {"a#b", "\"a#b\""},
      {"'x'", "\"'x'\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // non-ASCII is outside the set
      {"a\tb", "\"a\tb\""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(env_value_text(value), text) << value;
}

TEST(EnvValueText, EveryWrittenValueReadsBack) {
  const std::string values[] = {
      "",      "plain",  "a b",    " lead and trail ", "\"",     "\\",   "\\\"",  "\\\\\"",
      "x\\",   "\"x\"",  "'x'",    "a #b",             "#",      "=",    "a'b",   "caf\xC3\xA9",
      "\t",    "\r",     "export", "KEY=1",            "\xC2\xA0",
  };
  for (const auto& v : values) {
    for (const std::string comment : {"", " # note", "  # \"q\""}) {
      const auto var = parse_env_line("KEY=" + env_value_text(v) + comment);
      ASSERT_TRUE(var) << v << comment;
      EXPECT_EQ(var->value, v) << comment;
    }
  }
}

TEST(EnvFindLine, ResumesAfterEachFindWithinItsRange) {
  const EnvLines env{{"# KEY=0", "KEY=1", "OTHER=2", "export KEY=3", "  KEY = 4", "KEYS=5"}};
  EnvLineSearch all{0, env.lines.size()};
  std::vector<std::size_t> found;
  while (auto at = env_find_line(env, "KEY", all)) found.push_back(*at);
  EXPECT_EQ(found, (std::vector<std::size_t>{1, 3, 4}));
  EXPECT_EQ(env_find_line(env, "KEY", all), std::nullopt);  // stays used up

  EnvLineSearch middle{2, 4};
  EXPECT_EQ(env_find_line(env, "KEY", middle), std::optional<std::size_t>(3));
  EXPECT_EQ(env_find_line(env, "KEY", middle), std::nullopt);

  EnvLineSearch past_end{5, 100};  // an end beyond the lines is the last line
  EXPECT_EQ(env_find_line(env, "KEY", past_end), std::nullopt);
  EnvLineSearch empty_range{4, 2};
  EXPECT_EQ(env_find_line(env, "KEY", empty_range), std::nullopt);
}

TEST(IsEnvKey, LettersDigitsUnderscore) {
  EXPECT_TRUE(is_env_key("GEMINI_API_KEY"));
  EXPECT_TRUE(is_env_key("_1"));
  EXPECT_FALSE(is_env_key(""));
  EXPECT_FALSE(is_env_key("A-B"));
  EXPECT_FALSE(is_env_key("A B"));
  EXPECT_FALSE(is_env_key("#A"));
  EXPECT_FALSE(is_env_key("A=B"));
}

}  // namespace
}  // namespace vc

// Variables over env files: exact texts before and after.
#include <gtest/gtest.h>

#include "edit_cases.hpp"

namespace vc {
namespace {

using test::EditCase;
using test::must_parse;
using test::run_edit_cases;

// KEY on lines 2 and 5 (the first with export).
const std::string kTwice = "# keys\nexport KEY=first\nOTHER=1\n\nKEY=second # later\nLAST=x\n";

TEST(EnvGetAtPath, TheLaterLineWins) {
  const Document doc = must_parse(ConfigFormat::env, kTwice);
  EXPECT_EQ(get_at_path(doc, {"KEY"}), Json("second"));
  EXPECT_EQ(get_at_path(doc, {"OTHER"}), Json("1"));
  EXPECT_EQ(get_at_path(doc, {"NONE"}), std::nullopt);
  EXPECT_EQ(get_at_path(doc, {}), std::nullopt);
  EXPECT_EQ(get_at_path(doc, {"KEY", "x"}), std::nullopt);  // one segment only
  EXPECT_EQ(get_at_path(doc, {"keys"}), std::nullopt);      // a comment defines nothing
}

TEST(EnvSetAtPath, ReplaceLastRemoveEarlierAppend) {
  run_edit_cases(ConfigFormat::env, {
      {"the last definition is replaced, the earlier one removed",
       kTwice, {"KEY"}, Json("new"), "# keys\nOTHER=1\n\nKEY=new\nLAST=x\n"},
      {"the same value as the last definition changes nothing, the earlier line stays",
       kTwice, {"KEY"}, Json("second"), kTwice},
      {"export is not carried over", "export KEY=1\n", {"KEY"}, Json("2"), "KEY=2\n"},
      {"a new variable is appended", "A=1\n# end\n", {"B"}, Json("2"), "A=1\n# end\nB=2\n"},
      {"a final line break is added", "A=1", {"B"}, Json("2"), "A=1\nB=2\n"},
      {"after any edit", "A=1", {"A"}, Json("2"), "A=2\n"},
      {"a base URL is bare", "", {"GOOGLE_GEMINI_BASE_URL"}, Json("https://api.vellumcrest.ai"),
       "GOOGLE_GEMINI_BASE_URL=https://api.vellumcrest.ai\n"},
      {"a space means quotes", "", {"K"}, Json("a b"), "K=\"a b\"\n"},
      {"quotes and backslashes are escaped", "", {"K"}, Json("say \"hi\" \\o/"),
       "K=\"say \\\"hi\\\" \\\\o/\"\n"},
      {"an empty value is two quotes", "K=1\n", {"K"}, Json(""), "K=\"\"\n"},
      {"a commented-out definition is not touched", "#K=1\n", {"K"}, Json("2"), "#K=1\nK=2\n"},
      {"CR LF everywhere when the file had some", "A=1\r\nB=2", {"C"}, Json("3"),
       "A=1\r\nB=2\r\nC=3\r\n"},
  });
}

// `KEY="value" # note` reads as the value: such a line is the user's value, and a line
// nobody edits keeps its text byte for byte.
TEST(EnvSetAtPath, AQuotedValueWithACommentIsItsValue) {
  const std::string text = "K=\"vc-old\" # mine\nL='x y'  # theirs\r\nM=1\n";
  const Document doc = must_parse(ConfigFormat::env, text);
  EXPECT_EQ(get_at_path(doc, {"K"}), Json("vc-old"));
  EXPECT_EQ(get_at_path(doc, {"L"}), Json("x y"));
  run_edit_cases(ConfigFormat::env, {
      {"the same value changes nothing", text, {"K"}, Json("vc-old"), text},
      {"in single quotes too", text, {"L"}, Json("x y"), text},
      {"another variable's edit leaves both lines", text, {"M"}, Json("2"),
       "K=\"vc-old\" # mine\nL='x y'  # theirs\r\nM=2\n"},
      {"a new value replaces the line", text, {"K"}, Json("vc-new"), "K=vc-new\nL='x y'  # theirs\r\nM=1\n"},
  });
}

// A whole line given back (restore puts the user's own line back this way).
TEST(EnvSetLine, TakesTheNewLinesPlace) {
  struct Case {
    const char* name;
    std::string before;
    std::string line;
    std::string after;
  };
  const Case cases[] = {
      {"replaces the last definition, keeping its CR LF; earlier ones go", "export K=a\nX=1\nK=b\r\nY=2\n",
       "export K=\"own\" # mine", "X=1\nexport K=\"own\" # mine\r\nY=2\n"},
      {"appended with the usual line end when missing", "X=1\r\nY=2\r\n", "K='own'", "X=1\r\nY=2\r\nK='own'\r\n"},
      {"a line beginning with the mark stays inside", "K=a\n\xEF\xBB\xBF" "B=2\nK=b\n", "K=c",
       "\n\xEF\xBB\xBF" "B=2\nK=c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = must_parse(ConfigFormat::env, c.before);
    ASSERT_TRUE(set_env_line(doc, "K", c.line));
    EXPECT_EQ(render_document(doc), c.after);
  }
}

TEST(EnvSetLine, ALineThatIsNotTheVariablesIsRefused) {
  const std::string text = "K=1\n";
  const std::pair<const char*, std::string> lines[] = {
      {"another variable", "L=1"},
      {"a comment", "# K=1"},
      {"a line end inside", "K=1\nL=2"},
      {"a CR at its end", "K=1\r"},
      {"not UTF-8", "K=\xFF"},
  };
  for (const auto& [name, line] : lines) {
    SCOPED_TRACE(name);
    Document doc = must_parse(ConfigFormat::env, text);
    const auto set = set_env_line(doc, "K", line);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), DocError::blocked("K"));
    EXPECT_EQ(render_document(doc), text);
  }
  Document json = must_parse(ConfigFormat::json, "{}");
  EXPECT_FALSE(set_env_line(json, "K", "K=1"));
}

TEST(EnvSetAtPath, WhatCannotBeWrittenFails) {
  const std::string text = "A=1\n";
  run_edit_cases(ConfigFormat::env, {
      {"more than one segment", text, {"A", "B"}, Json("x"), text, DocError::blocked("B")},
      {"not a string", text, {"A"}, Json(1), text, DocError::blocked("A")},
      {"null", text, {"A"}, Json(nullptr), text, DocError::blocked("A")},
      {"empty path", text, {}, Json("x"), text, DocError::blocked("")},
      // These would be written as lines that read back as something else.
      {"a name outside the variable-name set", text, {"A-B"}, Json("x"), text, DocError::blocked("A-B")},
      {"a name with =", text, {"A=B"}, Json("x"), text, DocError::blocked("A=B")},
      {"a line break in the value", text, {"A"}, Json("x\ny"), text, DocError::blocked("A")},
      {"a value that is not UTF-8", text, {"A"}, Json("\xFF"), text, DocError::blocked("A")},
  });
}

TEST(EnvRemoveAtPath, EveryDefinitionGoes) {
  run_edit_cases(ConfigFormat::env, {
      {"both lines", kTwice, {"KEY"}, std::nullopt, "# keys\nOTHER=1\n\nLAST=x\n"},
      {"missing", "A=1\n", {"B"}, std::nullopt, "A=1\n"},
      {"more than one segment", "A=1\n", {"A", "x"}, std::nullopt, "A=1\n"},
      {"empty path", "A=1\n", {}, std::nullopt, "A=1\n"},
      {"the last line", "A=1\nB=2", {"B"}, std::nullopt, "A=1\n"},
  });
}

// A line that begins with U+FEFF must not become the first line of a text without the
// mark: the next read would take its character for the mark. An empty line stays above.
TEST(EnvEdits, ALineBeginningWithTheMarkStaysInside) {
  const std::string mark = "\xEF\xBB\xBF";
  // As fuzzing found it (the TOML-looking text is env lines too).
  const std::string found(
      "title = [\n\xEF\xBB\xBFtitle = [\n\xEF\xBB\xBFl\"\"\"apton\"\n\n[[oeslep] XXXX \x00]name =leSeger\"\n\n"
      "l\"\"\"apton\"\n\n[[oeslep] XXXX \x00]name =leSeger\"\n\n",
      116);
  run_edit_cases(ConfigFormat::env, {
      {"a removal", "A=1\n" + mark + "B=2\n", {"A"}, std::nullopt, "\n" + mark + "B=2\n"},
      {"a removal that would bring a variable back", "title=a\n" + mark + "title=b", {"title"}, std::nullopt,
       "\n" + mark + "title=b\n"},
      {"CR LF when most lines have it", "A=1\r\n" + mark + "B=2\r\n", {"A"}, std::nullopt,
       "\r\n" + mark + "B=2\r\n"},
      {"a set that drops an earlier definition", "A=1\n" + mark + "B=2\nA=3\n", {"A"}, Json("4"),
       "\n" + mark + "B=2\nA=4\n"},
      {"a text with the mark keeps the line first", mark + "A=1\n" + mark + "B=2\n", {"A"}, std::nullopt,
       mark + mark + "B=2\n"},
      {"the finding", found, {"title"}, std::nullopt, "\n" + found.substr(10)},
  });
}

}  // namespace
}  // namespace vc

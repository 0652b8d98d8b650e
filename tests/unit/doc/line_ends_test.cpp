// Files with mixed line ends: after a change, a line that reads as before keeps its end,
// a line changed inside (or split, or joined) keeps the end of the line it goes on from,
// and new lines get the file's usual end as it was read.
#include <gtest/gtest.h>

#include <filesystem>

#include "edit_cases.hpp"
#include "support/temp_dir.hpp"
#include "platform/base/line_ends.hpp"

namespace vc {
namespace {

using test::run_edit_cases;

TEST(MajorityNewline, CountsBothKinds) {
  struct Case {
    const char* text;
    const char* newline;
    bool mixed;
  };
  const Case cases[] = {
      {"", "\n", false},
      {"no line break", "\n", false},
      {"a\r\n", "\r\n", false},
      {"a\nb\r\nc\r\n", "\r\n", true},
      {"a\r\nb\nc\n", "\n", true},
      {"a\r\nb\n", "\r\n", true},  // a tie: the first one's kind
      {"a\nb\r\n", "\n", true},
      {"a\rb\rc\n", "\n", false},   // a lone CR is no line break
      {"\r\n\r\r\n\n", "\r\n", true},
      {"\r\r\n\r\n", "\r\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(majority_newline(c.text), c.newline) << testing::PrintToString(c.text);
    EXPECT_EQ(line_break_kinds(c.text).mixed, c.mixed) << testing::PrintToString(c.text);
  }
}

// The rule on texts as an editor leaves them: what it wrote, and what the rule makes of it.
TEST(LineEndRule, GivesEachLineTheEndOfTheLineItGoesOn) {
  struct Case {
    const char* name;
    const char* before;
    const char* written;
    const char* usual;
    const char* settled;
  };
  const Case cases[] = {
      {"no line break of the other kind: nothing changes", "a\nb\n", "a\nx\nb\n", "\n", "a\nx\nb\n"},
      {"a new line gets the usual end", "a\r\nb\n\n", "a\r\nx\r\nb\n\n", "\n", "a\r\nx\nb\n\n"},
      {"a line that reads as before keeps its end", "{\n}\r\n\r\n", "{\r\n  x\r\n}\r\n\r\n", "\r\n",
       "{\n  x\r\n}\r\n\r\n"},
      {"a line changed inside keeps its end", "a = 1\r\nb\nc\n", "a = 2\nb\nc\n", "\n", "a = 2\r\nb\nc\n"},
      {"a line rewritten whole keeps its end", "A=1\nK=b\r\nY=2\n", "A=1\nexport K=c\nY=2\n", "\n",
       "A=1\nexport K=c\r\nY=2\n"},
      {"a line split: its last part keeps its end", "\"o\": {}\r\nb\nc\n", "\"o\": {\n  \"k\": 1\n}\nb\nc\n", "\n",
       "\"o\": {\n  \"k\": 1\n}\r\nb\nc\n"},
      {"a line that got a comma keeps its end; the line after it is new", "\"a\": 1\r\n}\n\n",
       "\"a\": 1,\r\n\"b\": 2\r\n}\n\n", "\n", "\"a\": 1,\r\n\"b\": 2\n}\n\n"},
      {"lines joined keep the first one's end", "\"a\": 1,\r\n\"b\": 2\n}\n\n", "\"a\": 1\n}\n\n", "\n",
       "\"a\": 1\r\n}\n\n"},
      {"a blank line gives way to a new one", "{\r\n  \r\n}\n\n", "{\r\n  \"a\": 1\r\n}\n\n", "\n",
       "{\r\n  \"a\": 1\n}\n\n"},
      {"a closing line that reads as one before keeps its end, as a line diff pairs them",
       "{\n  \"p\": {\n  }\r\n}\n", "{\n  \"p\": {\n  },\r\n  \"n\": {\n  }\n}\n", "\n",
       "{\n  \"p\": {\n  },\n  \"n\": {\n  }\r\n}\n"},
      {"a last line that had no line break gets the usual one", "a = 1", "a = 1\nb = 2\n", "\r\n",
       "a = 1\r\nb = 2\r\n"},
      {"a line ending in a lone CR ends with CR LF, which an LF after it would make anyway", "a\nb\r\n\n",
       "x\r\r\nb\r\n\n", "\n", "x\r\r\nb\r\n\n"},
      {"a last line without a line break keeps having none", "x\r\n\n\n{\"a\": 1}",
       "x\r\n\n\n{\"a\": 1,\r\n\"b\": 2}", "\n", "x\r\n\n\n{\"a\": 1,\n\"b\": 2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_line_end_changes(c.written, line_end_changes(c.before, c.written, c.usual)), c.settled);
    // What the rule gives is settled.
    EXPECT_TRUE(line_end_changes(c.before, c.settled, c.usual).empty());
  }
}

TEST(MixedLineEnds, UneditedTextComesBackByteForByte) {
  struct Case {
    ConfigFormat format;
    const char* text;
  };
  const Case cases[] = {
      {ConfigFormat::json, "{\n\"a\": 1,\r\n\"b\": 2}\n"},
      {ConfigFormat::toml, "a = 1\nb = 2\r\n"},
      {ConfigFormat::toml, "s = \"\"\"x\r\ny\ny\"\"\"\r\n"},
      {ConfigFormat::env, "A=1\r\nB=2\nC=3\r\n"},
  };
  for (const auto& c : cases) {
    const Document doc = test::must_parse(c.format, c.text);
    EXPECT_EQ(render_document(doc), c.text);
  }
}

TEST(MixedLineEnds, JsonEdits) {
  run_edit_cases(ConfigFormat::json, {
      {"a new member after an LF line ends with CR LF, as most lines do; that line keeps its LF",
       "{\r\n  \"a\": 1,\r\n  \"b\": 2\n}\r\n", {"c"}, Json(3), "{\r\n  \"a\": 1,\r\n  \"b\": 2,\n  \"c\": 3\r\n}\r\n"},
      {"after a comment at the end of the last member's line",
       "{\r\n\t\"a\": [1], // c\n}\r\n", {"b"}, Json(2), "{\r\n\t\"a\": [1], // c\n\t\"b\": 2,\r\n}\r\n"},
      {"with LF, as most lines do", "{\n  \"a\": 1,\r\n  \"b\": 2\n}\n", {"c"}, Json(3),
       "{\n  \"a\": 1,\r\n  \"b\": 2,\n  \"c\": 3\n}\n"},
      {"a replaced value leaves every line end", "{\r\n  \"a\": 1,\n  \"b\": 2\r\n}\n", {"a"}, Json(5),
       "{\r\n  \"a\": 5,\n  \"b\": 2\r\n}\n"},
      {"a new object's lines follow the majority", "{\r\n  \"a\": 1\n}\r\n", {"o", "k"}, Json("v"),
       "{\r\n  \"a\": 1,\n  \"o\": {\r\n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
      {"a removal leaves the other lines' ends", "{\n  \"a\": 1,\r\n  \"b\": 2,\n  \"c\": 3\r\n}\n", {"b"},
       std::nullopt, "{\n  \"a\": 1,\r\n  \"c\": 3\r\n}\n"},
  });
}

// As fuzzing found it: the parents of a new member were made one at a time, each taking
// the line end anew from the text as it stood; after the first, a tie in the count gave
// the rest CR LF in a file whose lines mostly end in LF.
TEST(MixedLineEnds, NewLinesGetTheUsualEndOfTheFileAsItWasRead) {
  const std::filesystem::path seeds = std::filesystem::path(VC_SOURCE_DIR) / "fuzz/seeds/document";
  const std::string found = test::read_file(seeds / "json_nested_member_into_blank_lines_after_crlf_brace_bom.bin");
  const std::string least = test::read_file(seeds / "json_nested_member_into_empty_lines_after_crlf_brace.bin");
  ASSERT_EQ(found, "\xEF\xBB\xBF{\r\n \n\n}");
  ASSERT_EQ(least, "{\r\n\n\n}");
  run_edit_cases(ConfigFormat::json, {
      {"the finding: the mark, { and CR LF, a line of one blank and an empty line in LF", found, {"a", "b"},
       Json(1), "\xEF\xBB\xBF{\r\n  \"a\": {\n    \"b\": 1\n  }\n}"},
      {"the least finding: { and CR LF, two empty lines", least, {"a", "b"}, Json(1),
       "{\r\n  \"a\": {\n    \"b\": 1\n  }\n}"},
      {"three levels, the text ending in LF", "{\r\n\n\n}\n", {"a", "b", "c"}, Json(1),
       "{\r\n  \"a\": {\n    \"b\": {\n      \"c\": 1\n    }\n  }\n}\n"},
      {"one level: as before", found, {"a"}, Json(1), "\xEF\xBB\xBF{\r\n  \"a\": 1\n}"},
  });
}

// Changes one after another on one document: new lines keep getting the end most lines
// had when the file was read, however the changes shift the count, and a set refused
// after its parents were made puts the text back without taking the end anew.
TEST(MixedLineEnds, TheUsualEndStaysAsTheFileWasRead) {
  Json deep = 1;
  for (int i = 0; i < 40; ++i) deep = Json::array({deep});
  struct Step {
    KeyPath path;
    std::optional<Json> value;  // none: remove
    bool refused = false;
  };
  struct Case {
    const char* name;
    ConfigFormat format;
    std::string before;
    std::vector<Step> steps;
    std::string after;
  };
  const Case cases[] = {
      {"JSON, a tie of the two kinds, the first CR LF", ConfigFormat::json,
       "{\"x\": 0,\r\n\"a\": 1,\n\"b\": 2,\r\n\"c\": 3\n}", {{{"b"}, std::nullopt}, {{"d"}, Json(4)}},
       "{\"x\": 0,\r\n\"a\": 1,\n\"c\": 3,\n\"d\": 4\r\n}"},
      {"TOML, the same", ConfigFormat::toml, "a = 1\r\nb = 2\nc = 3\r\nd = 4\n",
       {{{"c"}, std::nullopt}, {{"t", "k"}, deep, true}, {{"e"}, Json(5)}}, "a = 1\r\nb = 2\nd = 4\ne = 5\r\n"},
      {"env lines, the same", ConfigFormat::env, "A=1\r\nB=2\nC=3\r\nD=4\n", {{{"C"}, std::nullopt}, {{"E"}, Json("5")}},
       "A=1\r\nB=2\nD=4\nE=5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = test::must_parse(c.format, c.before);
    for (const Step& step : c.steps) {
      if (!step.value) {
        remove_at_path(doc, step.path);
        continue;
      }
      EXPECT_EQ(bool(set_at_path(doc, step.path, *step.value)), !step.refused);
    }
    EXPECT_EQ(render_document(doc), c.after);
  }
}

// An object that holds only comments gets its first member after the last comment's
// line break: that line keeps its own end, the new one gets the majority's.
TEST(MixedLineEnds, FirstMemberAfterAComment) {
  run_edit_cases(ConfigFormat::json, {
      {"as fuzzing found it: the mark, CR LF, and a comment line ending in LF",
       "\xEF\xBB\xBF{\r\n  //0\n}\r\n", {"a"}, Json(1), "\xEF\xBB\xBF{\r\n  //0\n  \"a\": 1\r\n}\r\n"},
      {"an LF file with a CR LF comment line", "{\n  // c\r\n}\n", {"a"}, Json(1), "{\n  // c\r\n  \"a\": 1\n}\n"},
      {"a block comment with blanks after it", "{\r\n\t/* c */  \n}\r\n", {"a"}, Json(1),
       "{\r\n\t/* c */  \n\t\"a\": 1\r\n}\r\n"},
      {"a comment on the brace's line", "{ // c\n}\r\n", {"a"}, Json(1), "{ // c\n  \"a\": 1\n}\r\n"},
      {"a comment with the closing brace on its line", "{\r\n  /* c */ }\r\n", {"a"}, Json(1),
       "{\r\n  /* c */\r\n  \"a\": 1\r\n}\r\n"},
      {"a nested object", "{\r\n  \"o\": {\r\n    // c\n  }\r\n}\r\n", {"o", "k"}, Json("v"),
       "{\r\n  \"o\": {\r\n    // c\n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
  });
}

// An empty object whose brace line ends inside it: that line keeps its own end when the
// first member comes, and the member's line and the closing one get the file's kind.
TEST(MixedLineEnds, FirstMemberOfAnEmptyObjectKeepsTheBraceLinesEnd) {
  run_edit_cases(ConfigFormat::json, {
      {"an LF brace line in a CR LF file", "{\r\n  \"o\": {\n  }\r\n}\r\n", {"o", "k"}, Json("v"),
       "{\r\n  \"o\": {\n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
      {"blanks after the brace and an empty line", "{\r\n  \"o\": {  \n\n  }\r\n}\r\n", {"o", "k"}, Json("v"),
       "{\r\n  \"o\": {  \n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
      {"a lone CR after the brace", "{\n  \"o\": {\r  }\n}\n", {"o", "k"}, Json("v"),
       "{\n  \"o\": {\r    \"k\": \"v\"\n  }\n}\n"},
      {"every line of one kind", "{\n  \"o\": {\n  }\n}\n", {"o", "k"}, Json("v"),
       "{\n  \"o\": {\n    \"k\": \"v\"\n  }\n}\n"},
      {"the brace's line not ended inside", "{\r\n  \"o\": {}\r\n}\r\n", {"o", "k"}, Json("v"),
       "{\r\n  \"o\": {\r\n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
      {"the object replaced whole", "{\r\n  \"o\": {  \n  }\r\n}\r\n", {"o"}, Json{{"k", "v"}},
       "{\r\n  \"o\": {  \n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
      {"a list replaced whole", "{\r\n  \"o\": [\n  ]\r\n}\r\n", {"o"}, Json{{"k", "v"}},
       "{\r\n  \"o\": {\n    \"k\": \"v\"\r\n  }\r\n}\r\n"},
  });
  // As fuzzing found it: "env" opens on a line ending in LF in a CR LF file, and a lone CR
  // stands before its closing brace.
  const std::string found = test::read_file(std::filesystem::path(VC_SOURCE_DIR) /
                                            "fuzz/seeds/document/json_member_into_empty_object_lf_brace_line_crlf.bin");
  ASSERT_EQ(found.substr(0, 16), "{\r\n\t\"env\": {\n\t\r}");
  std::string want = found;
  want.replace(13, 2, "\t\t\"k\": 1\r\n\t");
  run_edit_cases(ConfigFormat::json, {{"the finding", found, {"env", "k"}, Json(1), want}});
}

// A lone CR is no line break of its own kind, but it ends a line comment and starts a
// line for the editor. A removal never brings it together with an LF, which would read
// as one CR LF: a line end of the kind few or none of the file's lines have. The lone
// CRs in front of a removed line go with it; the empty lines after it stay.
TEST(MixedLineEnds, ARemovalKeepsALoneCrApartFromAnLf) {
  run_edit_cases(ConfigFormat::json, {
      {"a member's line after a lone CR, an empty line after it", "{\"x\": 1, // c\r\t\"a\": 2, // d\n\n\"b\": 3\n}\n",
       {"a"}, std::nullopt, "{\"x\": 1, // c\n\n\"b\": 3\n}\n"},
      {"two lone CRs, two empty lines after the line", "{\"x\": 1, // c\r\r\"a\": 2,\n\n\n\"b\": 3\n}\n", {"a"},
       std::nullopt, "{\"x\": 1, // c\n\n\n\"b\": 3\n}\n"},
      {"the last member's line after a lone CR, an empty line after it", "{\"x\": 1,\r\"a\": 2\n\n}\n", {"a"},
       std::nullopt, "{\"x\": 1\n\n}\n"},
      {"a lone CR before the comma of the member before", "{\"x\": 1\r,\n\"a\": 2\n}\n", {"a"}, std::nullopt,
       "{\"x\": 1\r}\n"},
      {"nothing to keep apart", "{\"x\": 1, // c\r\t\"a\": 2,\n\"b\": 3\n}\n", {"a"}, std::nullopt,
       "{\"x\": 1, // c\r\"b\": 3\n}\n"},
  });
  // As fuzzing found it: lone CRs end the comment on the first line; "a" stands on a
  // line of its own after them, with an empty line below, which stays.
  const std::string found = test::read_file(std::filesystem::path(VC_SOURCE_DIR) / "fuzz/seeds/document/json_removal_after_lone_cr.bin");
  const std::size_t line = found.find("\t\"a\": false");
  const std::size_t empty_line = found.find("\n\n", line);
  ASSERT_NE(line, std::string::npos);
  ASSERT_NE(empty_line, std::string::npos);
  ASSERT_EQ(found[line - 1], '\r');
  run_edit_cases(ConfigFormat::json, {{"the finding", found, {"a"}, std::nullopt,
                                       found.substr(0, found.find_last_not_of('\r', line - 1) + 1) +
                                           found.substr(empty_line)}});
}

TEST(MixedLineEnds, TomlEdits) {
  // As fuzzing found it: the file's only CR LF sits inside a multi-line string, which
  // setting the key to a number takes away; nothing else changes.
  const std::string only_crlf_in_string =
      "beee = \"\"\"mp0y  t } ] }\xF3\x9E\x8D\x8D_tbl_tbl lit_nl_mid 2.0, -0.0, 11, 300],M\n}\r\n\nh%ee\n\"\"\"";
  run_edit_cases(ConfigFormat::toml, {
      {"the only CR LF goes with the string it was in", only_crlf_in_string, {"beee"}, Json(5), "beee = 5"},
      {"a new key after a CR LF line ends with LF, as most lines do", "a = 1\nb = 2\nc = 3\r\n", {"d"}, Json(4),
       "a = 1\nb = 2\nc = 3\r\nd = 4\n"},
      {"a new key after an LF line ends with CR LF, as most lines do", "a = 1\r\nb = 2\r\nc = 3\n", {"d"}, Json(4),
       "a = 1\r\nb = 2\r\nc = 3\nd = 4\r\n"},
      {"a new table's lines follow the majority", "a = 1\r\n\r\n[t]\nb = 2\r\n", {"u", "k"}, Json(1),
       "a = 1\r\n\r\n[t]\nb = 2\r\n\r\n[u]\r\nk = 1\r\n"},
      {"a replaced value keeps its line's end", "a = 1\nb = \"x\"\r\nc = 3\n", {"b"}, Json("y"),
       "a = 1\nb = \"y\"\r\nc = 3\n"},
      {"a multi-line string's own line breaks stay", "s = \"\"\"x\r\ny\"\"\"\nt = 1\n", {"t"}, Json(2),
       "s = \"\"\"x\r\ny\"\"\"\nt = 2\n"},
      {"a removal takes its own line with its end", "a = 1\r\nb = 2\nc = 3\r\n", {"b"}, std::nullopt,
       "a = 1\r\nc = 3\r\n"},
  });
}

TEST(MixedLineEnds, EnvEdits) {
  run_edit_cases(ConfigFormat::env, {
      {"a replaced line keeps its LF", "A=1\r\nB=2\nC=3\r\n", {"B"}, Json("5"), "A=1\r\nB=5\nC=3\r\n"},
      {"a replaced line keeps its CR LF", "A=1\nB=2\r\nC=3\n", {"B"}, Json("5"), "A=1\nB=5\r\nC=3\n"},
      {"a new line ends with CR LF, as most do", "A=1\r\nB=2\nC=3\r\n", {"D"}, Json("4"),
       "A=1\r\nB=2\nC=3\r\nD=4\r\n"},
      {"a new line ends with LF, as most do", "A=1\r\nB=2\nC=3\n", {"D"}, Json("4"), "A=1\r\nB=2\nC=3\nD=4\n"},
      {"a last line without a line break gets the majority's", "A=1\r\nB=2\r\nC=3", {"A"}, Json("0"),
       "A=0\r\nB=2\r\nC=3\r\n"},
      {"a removal leaves the other lines' ends", "A=1\nB=2\r\nC=3\n", {"B"}, std::nullopt, "A=1\nC=3\n"},
  });
}

}  // namespace
}  // namespace vc

// Parsing and rendering: flags, line ends, byte-order marks, blank texts and the line
// numbers of errors.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"

namespace vc {
namespace {

constexpr ConfigFormat J = ConfigFormat::json;
constexpr ConfigFormat T = ConfigFormat::toml;
constexpr ConfigFormat E = ConfigFormat::env;

const char* format_name(ConfigFormat f) { return config_format_word(f); }

struct RoundTrip {
  ConfigFormat format;
  std::optional<std::string> input;  // none: no file
  bool bom, crlf, blank;
  std::string rendered;  // unedited
};

TEST(ParseDocument, FlagsAndUneditedRendering) {
  const std::string bom = "\xEF\xBB\xBF";
  const RoundTrip cases[] = {
      // No file: the empty text.
      {J, std::nullopt, false, false, true, "{}\n"},
      {T, std::nullopt, false, false, true, "\n"},
      {E, std::nullopt, false, false, true, "\n"},
      // White space only (Unicode White_Space: U+00A0, U+3000 too).
      {J, " \n\t ", false, false, true, "{}\n"},
      {J, "\xC2\xA0\xE3\x80\x80", false, false, true, "{}\n"},
      {J, "\r\n", false, true, true, "{}\r\n"},
      {T, "  \n", false, false, true, "  \n"},
      {T, "\t", false, false, true, "\t\n"},
      {E, "   ", false, false, true, "   \n"},
      // Unchanged text, byte for byte.
      {J, "{\"a\": 1} // c", false, false, false, "{\"a\": 1} // c"},
      {J, "{}", false, false, false, "{}"},
      {J, "{\"a\": [1,],}\n", false, false, false, "{\"a\": [1,],}\n"},  // trailing commas
      {T, "a = 1", false, false, false, "a = 1"},
      {T, "# only a comment\n", false, false, false, "# only a comment\n"},
      {E, "A=1", false, false, false, "A=1\n"},  // env lines always end with LF
      {E, "A=1\n\n# c\n", false, false, false, "A=1\n\n# c\n"},
      // Byte-order mark and CR LF come back.
      {J, bom + "{\r\n  \"a\": 1\r\n}\r\n", true, true, false, bom + "{\r\n  \"a\": 1\r\n}\r\n"},
      {T, bom + "a = 1\r\n", true, true, false, bom + "a = 1\r\n"},
      {E, bom + "A=1\r\nB=2", true, true, false, bom + "A=1\r\nB=2\r\n"},
      {J, bom, true, false, true, bom + "{}\n"},
      // Mixed line ends come back as they were; a lone CR stays.
      {J, "{\n\"a\": 1,\r\n\"b\": 2}\n", false, true, false, "{\n\"a\": 1,\r\n\"b\": 2}\n"},
      {T, "a = 1\nb = 2\r\n", false, true, false, "a = 1\nb = 2\r\n"},
      {E, "A=1\nB=2\r\nC=3", false, true, false, "A=1\nB=2\r\nC=3\n"},  // new line ends: the majority's
      {E, "A=1\rB=2\n", false, false, false, "A=1\rB=2\n"},
      {E, "A=1\r\r\n", false, true, false, "A=1\r\r\n"},
  };
  for (const auto& c : cases) {
    const std::string shown = std::string(format_name(c.format)) + " " + c.input.value_or("<none>");
    const auto doc = c.input ? parse_document(c.format, *c.input) : parse_document(c.format, std::nullopt);
    ASSERT_TRUE(doc) << shown << " error line " << doc.error().line << " " << doc.error().text;
    EXPECT_EQ(doc->format(), c.format) << shown;
    EXPECT_EQ(doc->bom, c.bom) << shown;
    EXPECT_EQ(doc->crlf, c.crlf) << shown;
    EXPECT_EQ(doc->blank, c.blank) << shown;
    EXPECT_EQ(render_document(*doc), c.rendered) << shown;

    // Taking the text instead of copying it changes nothing.
    auto taken = c.input ? parse_document(c.format, *c.input) : parse_document(c.format, std::nullopt);
    ASSERT_TRUE(taken) << shown;
    EXPECT_EQ(render_document(std::move(*taken)), c.rendered) << shown;
    // A text lent to the check's parse comes back byte for byte, and the check sees the
    // document of that text.
    std::string text = c.rendered;
    const auto checked = check_parsed(c.format, text, [&](const Document& d) {
      return d.bom == c.bom && render_document(d) == c.rendered;
    });
    ASSERT_TRUE(checked) << shown;
    EXPECT_TRUE(*checked) << shown;
    EXPECT_EQ(text, c.rendered) << shown;
  }
}

TEST(ParseDocument, EnvLinesAreHeldVerbatim) {
  const auto doc = parse_document(E, "A=1\n\n  # c\nnot a line\n");
  ASSERT_TRUE(doc);
  EXPECT_EQ(std::get<EnvLines>(doc->form).lines,
            (std::vector<std::string>{"A=1", "", "  # c", "not a line"}));
}

struct ErrorCase {
  ConfigFormat format;
  std::string input;
  DocError error;
};

TEST(ParseDocument, ErrorsCarryTheLineTheUserSees) {
  const std::string bom = "\xEF\xBB\xBF";
  const ErrorCase cases[] = {
      // Invalid UTF-8: 1 plus the LF bytes before the first bad byte, in every format.
      {J, "\xFF{}", DocError::syntax(1)},
      {J, "{\n\"a\": \"\xC3\"\n}", DocError::syntax(2)},
      {T, "a = 1\r\nb = 2\r\nc = \"\xED\xA0\x80\"\r\n", DocError::syntax(3)},  // a surrogate
      {E, "A=1\nB=2\nC=\xC0\xAF\n", DocError::syntax(3)},                         // overlong
      {E, bom + "A=\xF5", DocError::syntax(1)},
      // JSON syntax: the line of the error's position.
      {J, "{\n  \"a\": 1\n  \"b\": 2\n}", DocError::syntax(3)},  // missing comma: second member
      {J, "{\"a\": 1}\n{\"b\": 2}", DocError::syntax(2)},        // a second value
      {J, "{\n\"a\": [1,\n", DocError::syntax(3)},              // cut short: end of text
      {J, "{\r\n\"a\" 1}", DocError::syntax(2)},
      {J, "{\n\"a\": 'x'}", DocError::syntax(2)},               // single quotes refused
      {J, "{\"a\": 0x10}", DocError::syntax(1)},
      {J, bom + bom + "{}", DocError::syntax(1)},
      // JSON root: comments only, or a root value that is no object.
      {J, "// nothing here\n", DocError::root()},
      {J, "/* a */ /* b */", DocError::root()},
      {J, "[]", DocError::root()},
      {J, "[1, 2,]", DocError::root()},
      {J, "\"s\"", DocError::root()},
      {J, "1", DocError::root()},
      {J, "null", DocError::root()},
      {J, "true // c", DocError::root()},
      // TOML: the line where the error's span starts, with CR LF or a mark as well.
      {T, "a = 1\nb = 2\nc = = 3\n", DocError::syntax(3)},
      {T, "a = 1\r\nb = 2\r\nc = = 3\r\n", DocError::syntax(3)},
      {T, bom + "a = 1\r\nb = 2\r\nc = = 3\r\n", DocError::syntax(3)},
      {T, "a = 1\na = 2\n", DocError::syntax(2)},
      {T, "[t]\nx = 1\n[t]\n", DocError::syntax(3)},
      {T, "s = \"open\n", DocError::syntax(1)},
      {T, bom + bom + "a = 1\n", DocError::syntax(1)},
  };
  for (const auto& c : cases) {
    const auto doc = parse_document(c.format, c.input);
    ASSERT_FALSE(doc) << format_name(c.format) << " " << c.input;
    EXPECT_EQ(doc.error(), c.error) << format_name(c.format) << " " << c.input << " gave line "
                                    << doc.error().line << " text " << doc.error().text;
    std::string lent = c.input;
    const auto checked = check_parsed(c.format, lent, [](const Document&) { return true; });
    ASSERT_FALSE(checked) << format_name(c.format) << " " << c.input;
    EXPECT_EQ(checked.error(), c.error) << "lent: " << format_name(c.format) << " " << c.input << " gave line "
                                        << checked.error().line;
    EXPECT_EQ(lent, c.input) << "a refused text comes back: " << format_name(c.format) << " " << c.input;
  }
}

TEST(ParseDocument, NestingLimitIs512Levels) {
  auto nested = [](int levels) {
    std::string s = "{";
    for (int i = 1; i < levels; ++i) s += "\n\"a\":{";
    for (int i = 0; i < levels; ++i) s += "}";
    return s;
  };
  EXPECT_TRUE(parse_document(J, nested(512)));
  const auto deep = parse_document(J, nested(513));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), DocError::syntax(513));  // where the 513th opens
  // Far deeper input is refused the same way, without exhausting the stack.
  EXPECT_FALSE(parse_document(J, std::string(1'000'000, '[')));
  EXPECT_FALSE(parse_document(T, "a = " + std::string(1'000'000, '[')));
  const auto toml_tables = parse_document(T, "a = " + std::string(100'000, '{'));
  EXPECT_FALSE(toml_tables);
}

TEST(ParseDocument, HugeSingleLines) {
  const std::string long_value(4 << 20, 'x');
  const std::string json = "{\"a\": \"" + long_value + "\"}";
  const auto j = parse_document(J, json);
  ASSERT_TRUE(j);
  EXPECT_EQ(render_document(*j), json);
  const auto t = parse_document(T, "a = \"" + long_value + "\"");
  ASSERT_TRUE(t);
  const auto e = parse_document(E, "A=" + long_value);
  ASSERT_TRUE(e);
  EXPECT_EQ(get_at_path(*e, {"A"}), Json(long_value));
  // An error at the end of a long line is still on line 1.
  const auto bad = parse_document(J, "{\"a\": \"" + long_value + "\" \"b\"}");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), DocError::syntax(1));
}

TEST(DocError, ReportedAsParseWithTheLineOrZero) {
  EXPECT_EQ(to_file_error(DocError::syntax(7), "/home/u/.codex/config.toml"),
            FileError::parse("/home/u/.codex/config.toml", 7));
  EXPECT_EQ(to_file_error(DocError::root(), "/a.json"), FileError::parse("/a.json", 0));
  EXPECT_EQ(to_file_error(DocError::blocked("env"), "/a.json"), FileError::parse("/a.json", 0));
  // A path that is not UTF-8 is shown with U+FFFD.
  EXPECT_EQ(to_file_error(DocError::syntax(1), "/x\xFF.json").file, "/x\xEF\xBF\xBD.json");
}

}  // namespace
}  // namespace vc

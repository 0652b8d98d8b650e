#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "paths.hpp"
#include "platform/base/utf8.hpp"
#include "platform/jsonc/lexer.hpp"
#include "support/temp_dir.hpp"

namespace vc::jsonc {
namespace {

using test::must_parse;

TEST(JsoncRoundTrip, UneditedTreeRendersTheInputByteForByte) {
  const std::vector<std::string> inputs = {
      "{}",
      "[]",
      "  {  }  \n",
      "\n\n{\"a\":1}\n\n\n",
      "{\r\n  \"a\": 1,\r\n  \"b\": [true, false, null]\r\n}\r\n",
      "// leading\n{ /* inside */ \"a\" /* after name */ : /* before value */ 1 /* after */ , }\n// end",
      "{\n\t\"tabs\":\t\"x\"\t,\n\t\"y\" : [ 1 , 2 , ]\n}",
      "{\"num\": [-0, 0.5e-10, 1E+2, -12.3400, 123456789012345678901234567890]}",
      "{\"esc\": \"\\u00e9\\n\\t\\\"\\\\\\/\\ud83d\\ude00\", \"raw\": \"é 😀\"}",
      "\"just a string\"",
      "42",
      "/* a */ /* b */ null // c",
      "{\"a\": {\"b\": {\"c\": {\"d\": []}}}}",
      "{\"\": 1, \"dup\": 1, \"dup\": 2}",
      "{\"cr\": 1 // comment ended by a lone CR\r}",
  };
  for (const std::string& text : inputs) {
    auto tree = parse(text);
    ASSERT_TRUE(tree) << text << "\n" << tree.error().message;
    EXPECT_EQ(tree->text(), text);
  }
}

TEST(JsoncParse, IndexesEveryValueWithItsSpans) {
  const std::string text = "{ \"a\" : [1, \"x\"], // c\n \"b\": {} , }";
  Tree tree = must_parse(text);
  ASSERT_EQ(tree.kind(tree.root()), Kind::object);
  const Id a = tree.find_member(tree.root(), "a");
  const Id b = tree.find_member(tree.root(), "b");
  ASSERT_NE(a, no_node);
  ASSERT_NE(b, no_node);
  EXPECT_EQ(tree.raw_key(a), "\"a\"");
  EXPECT_EQ(tree.raw(a), "[1, \"x\"]");
  EXPECT_EQ(text[tree.node(a).comma], ',');
  EXPECT_EQ(tree.raw(b), "{}");
  EXPECT_EQ(text.substr(tree.node(b).comma, 3), ", }");
  EXPECT_EQ(tree.child_count(a), 2u);
  EXPECT_EQ(tree.raw(tree.first_child(a)), "1");
  EXPECT_EQ(tree.raw(tree.next_sibling(tree.first_child(a))), "\"x\"");
  EXPECT_EQ(tree.depth(tree.first_child(a)), 2u);
  EXPECT_EQ(tree.parent(b), tree.root());
  EXPECT_EQ(tree.find_member(tree.root(), "c"), no_node);
}

TEST(JsoncParse, NamesMatchAfterDecodingAndTheLastDuplicateWins) {
  Tree tree = must_parse(R"({"\u0065nv": 1, "Env": 2, "env": 3, "e\"q": 4})");
  const Id env = tree.find_member(tree.root(), "env");
  ASSERT_NE(env, no_node);
  EXPECT_EQ(tree.raw(env), "3");
  EXPECT_EQ(tree.raw(tree.find_member(tree.root(), "Env")), "2");
  EXPECT_EQ(tree.raw(tree.find_member(tree.root(), "e\"q")), "4");
  EXPECT_EQ(tree.find_member(tree.root(), "ENV"), no_node);
  EXPECT_EQ(member_name(tree, tree.first_child(tree.root())), "env");
}

struct ErrorCase {
  std::string text;
  std::size_t offset;
  Error::Kind kind = Error::Kind::syntax;
  ParseOptions options = {};
};

// The string scanner passes over eight plain bytes at a time: a word counts as plain
// exactly when each of its bytes is, wherever the others stand, and the first byte it
// marks is the first that is not plain (a borrow in the word arithmetic must not hide,
// invent or move one).
TEST(JsoncLexer, EightBytesArePlainExactlyWhenEachByteIs) {
  const auto plain = [](unsigned char c) { return detail::string_classes[c] == 0; };
  for (const auto& [first, second] : {std::pair{0, 7}, std::pair{3, 4}, std::pair{6, 1}}) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        unsigned char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        bytes[first] = static_cast<unsigned char>(a);
        bytes[second] = static_cast<unsigned char>(b);
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        const bool expected = !plain(bytes[first]) || !plain(bytes[second]);
        const std::uint64_t marked = detail::string_specials(word);
        if ((marked != 0) != expected) FAIL() << a << " at " << first << ", " << b << " at " << second;
        const int first_other = !plain(bytes[std::min(first, second)]) ? std::min(first, second) : std::max(first, second);
        if (marked != 0 && std::countr_zero(marked) / 8 != first_other) {
          FAIL() << "marked first: " << a << " at " << first << ", " << b << " at " << second;
        }
      }
    }
  }
}

// Blanks are passed over eight at a time: the first byte that is no blank stops the
// skip exactly where it stands, whatever byte it is and wherever the text ends.
TEST(JsoncLexer, BlankSkipStopsAtTheFirstOtherByte) {
  for (std::size_t blanks = 0; blanks <= 20; ++blanks) {
    for (int c = 0; c < 256; ++c) {
      if (c == ' ') continue;
      for (std::size_t tail = 0; tail <= 9; ++tail) {
        const std::string text = "x" + std::string(blanks, ' ') + static_cast<char>(c) + std::string(tail, ' ');
        const std::size_t at = detail::skip_blank_words(text, 1);
        // Only whole words are looked at, so the skip may stop short of the end's last
        // blanks, never past the other byte.
        const std::size_t stop = 1 + blanks;
        const bool whole_words_reach = text.size() - 1 - (blanks / 8) * 8 >= 8;
        const std::size_t expected = whole_words_reach ? stop : 1 + (blanks / 8) * 8;
        if (at != expected) FAIL() << blanks << " blanks, byte " << c << ", " << tail << " after: " << at;
      }
    }
  }
}

// Comments are passed over eight bytes at a time: wherever a line break, a character
// that is not ASCII or a byte that is no UTF-8 stands against the word boundaries, a
// comment ends where it does byte by byte, and its first bad byte is the one reported.
TEST(JsoncLexer, CommentsEndAndFailWhereTheirBytesSay) {
  const std::string specials[] = {"\n", "\r", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xC3", "\xE2\x82",
                                  "\xED\xA0\x80", "*/"};
  for (const bool line : {true, false}) {
    for (const std::string& special : specials) {
      for (std::size_t before = 0; before <= 17; ++before) {
        for (std::size_t after = 0; after <= 9; ++after) {
          const std::string body = std::string(before, 'a') + special + std::string(after, 'b');
          const std::string text = (line ? "x//" : "x/*") + body + (line ? "" : "*/") + "\n1";
          // Byte by byte: where the comment stops, then its first byte that is no UTF-8.
          const std::size_t stop = line ? text.find_first_of("\r\n", 3) : text.find("*/", 3);
          std::size_t bad = 0;
          const bool valid = valid_utf8(std::string_view(text).substr(3, stop - 3), &bad);
          detail::LexError err;
          const std::size_t got = detail::scan_comment(text, 1, err);
          SCOPED_TRACE(testing::PrintToString(text));
          if (valid) {
            EXPECT_EQ(got, line ? stop : stop + 2);
          } else {
            EXPECT_EQ(got, detail::npos);
            EXPECT_EQ(err.offset, 3 + bad);
          }
        }
      }
    }
  }
}

TEST(JsoncParse, BlankRunsOfAnyLengthAroundValues) {
  for (std::size_t blanks = 0; blanks <= 40; ++blanks) {
    const std::string b(blanks, ' ');
    for (const std::string& text : {b + "1" + b, "[" + b + "1" + b + "," + b + "\t\n" + b + "2" + b + "]" + b,
                                    "{" + b + "\"a\"" + b + ":" + b + "true" + b + "}" + b + "\r\n" + b}) {
      const auto tree = parse(text);
      ASSERT_TRUE(tree) << blanks << ": " << text;
      EXPECT_EQ(to_json(*tree, tree->root()).dump(), text.find('{') != std::string::npos ? "{\"a\":true}"
                                       : text.find('[') != std::string::npos ? "[1,2]"
                                                                             : "1");
    }
    const auto bad = parse(b + "\t" + b + "x" + b);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().offset, 2 * blanks + 1);
  }
}

TEST(JsoncParse, ErrorsCarryTheBytePositionOfTheFault) {
  ParseOptions no_comments;
  no_comments.allow_comments = false;
  ParseOptions no_trailing;
  no_trailing.allow_trailing_commas = false;
  const std::vector<ErrorCase> cases = {
      {"", 0, Error::Kind::no_value},
      {"  // only a comment\n", 20, Error::Kind::no_value},
      {"{\"a\": 1 \"b\": 2}", 8},             // missing comma: at the second member
      {"{\n  \"a\": 1\n  \"b\": 2\n}", 13},
      {"[1 2]", 3},
      {"{} {}", 3},                           // a second root value
      {"{\"a\": 1}}", 8},
      {"[1,]", 2, Error::Kind::syntax, no_trailing},  // at the trailing comma
      {"{\"a\": 1,}", 7, Error::Kind::syntax, no_trailing},
      {"[1,,]", 3},
      {"[,]", 1},
      {"{,}", 1},
      {"{\"a\":1,,}", 7},
      {"{\"a\" 1}", 5},
      {"{1: 2}", 1},
      {"{'a': 1}", 1},
      {"{a: 1}", 1},
      {"[", 1},
      {"[1", 2},
      {"\"abc", 4},
      {"\"a\nb\"", 2},
      {"\"a\tb\"", 2},
      {"\"\\x\"", 1},
      {"\"\\u12G4\"", 1},
      {"[\"\\u12\"]", 2},
      {"01", 0},
      {"-01", 0},
      {"1.", 0},
      {".5", 0},
      {"-", 0},
      {"+1", 0},
      {"0x1F", 0},
      {"1e", 0},
      {"1e+", 0},
      {"NaN", 0},
      {"[Infinity]", 1},
      {"tru", 0},
      {"nulls", 0},
      {"True", 0},
      {"/* open", 0},
      {"{} /", 3},
      {"{} # hash", 3},
      {"// c\n{}", 0, Error::Kind::syntax, no_comments},
      {"{} /* c */", 3, Error::Kind::syntax, no_comments},
      {"\xEF\xBB\xBF{}", 0},                 // no byte-order mark: the caller takes it off
      {"[\"\xC3\x28\"]", 2},                 // invalid UTF-8 in a string
      {"[\"abcdefghijkl\x01m\"]", 14},       // past the first eight bytes of a string
      {"[\"abcdefghijklmnop\\q\"]", 18},
      {"[\"abcdefghij\xC3\x28\"]", 12},
      {"[\"abcdefghijklmnopqrstuvw", 25},
      {"[\"\xED\xA0\x80\"]", 2},             // an encoded surrogate
      {"[\"\xC0\xAF\"]", 2},                 // an overlong form
      {"// \xFF\n{}", 3},                    // invalid UTF-8 in a comment
      {"{} /* \xF5\x80\x80\x80 */", 6},
      {"[\f]", 1},                           // form feed is no JSON white space
      {"{\"a\"\xC2\xA0: 1}", 4},            // nor is a no-break space
  };
  for (const ErrorCase& c : cases) {
    auto tree = parse(c.text, c.options);
    ASSERT_FALSE(tree) << c.text;
    EXPECT_EQ(tree.error().offset, c.offset) << c.text << " -> " << tree.error().message;
    EXPECT_EQ(tree.error().kind, c.kind) << c.text;
    EXPECT_FALSE(tree.error().message.empty());
  }
}

TEST(JsoncParse, OptionsDecideOnCommentsAndTrailingCommas) {
  const std::string text = "{\n  // c\n  \"a\": [1, 2,],\n}";
  EXPECT_TRUE(parse(text));
  ParseOptions strict;
  strict.allow_comments = false;
  strict.allow_trailing_commas = false;
  EXPECT_FALSE(parse(text, strict));
  EXPECT_TRUE(parse("{\"a\": [1, 2]}", strict));
}

TEST(JsoncParse, NestingIsLimitedWithoutRecursion) {
  auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_TRUE(parse(nested(512)));
  auto deep = parse(nested(513));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, Error::Kind::too_deep);
  EXPECT_EQ(deep.error().offset, 512u);

  // Far beyond any stack: refused as quickly as the limit is reached.
  auto huge = parse(std::string(1'000'000, '['));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind, Error::Kind::too_deep);

  ParseOptions shallow;
  shallow.max_depth = 2;
  EXPECT_TRUE(parse("{\"a\": {\"b\": 1}}", shallow));
  EXPECT_FALSE(parse("{\"a\": {\"b\": []}}", shallow));
}

// JSONTestSuite: y_ must parse, n_ must fail (except the few that are only a trailing
// comma or a comment, which this reader accepts), i_ may go either way. Whatever parses
// renders back byte for byte and converts; what strict JSON readers accept converts to
// the same value as nlohmann's reader gives.
TEST(JsoncParse, JsonTestSuite) {
  const std::filesystem::path dir = vc::test::testdata_dir() / "json-test-suite";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  const std::vector<std::string> accepted_extensions = {
      "n_array_extra_comma.json",       "n_array_number_and_comma.json",
      "n_object_trailing_comma.json",   "n_object_trailing_comment.json",
      "n_structure_object_with_comment.json",
  };
  ParseOptions strict;
  strict.allow_comments = false;
  strict.allow_trailing_commas = false;
  int y = 0, n = 0, i = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    const std::string text = vc::test::read_file(entry.path());
    auto tree = parse(text);
    auto strict_tree = parse(text, strict);
    if (name.starts_with("y_")) {
      ++y;
      ASSERT_TRUE(tree) << name << ": " << tree.error().message;
      EXPECT_TRUE(strict_tree) << name;
    } else if (name.starts_with("n_")) {
      ++n;
      const bool extension = std::find(accepted_extensions.begin(), accepted_extensions.end(),
                                       name) != accepted_extensions.end();
      EXPECT_EQ(bool(tree), extension) << name;
      EXPECT_FALSE(strict_tree) << name;
    } else if (name.starts_with("i_")) {
      ++i;
    } else {
      continue;
    }
    if (!tree) {
      EXPECT_LE(tree.error().offset, text.size()) << name;
      continue;
    }
    EXPECT_EQ(tree->text(), text) << name;
    const Json ours = to_json(*tree, tree->root());
    const Json theirs = Json::parse(text, nullptr, false);
    if (!theirs.is_discarded()) {
      EXPECT_EQ(ours.dump(), theirs.dump()) << name;
    }
  }
  EXPECT_GT(y, 0);
  EXPECT_GT(n, 0);
  EXPECT_GT(i, 0);
}

}  // namespace
}  // namespace vc::jsonc

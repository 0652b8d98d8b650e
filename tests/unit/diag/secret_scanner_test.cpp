// The secret scanner against its oracle, RE2 with the secret pattern: the same matches,
// one by one, and the same replaced text, on tricky values, on every character in the
// places where its class matters, and on many random values.
#include <re2/re2.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/diag/redaction.hpp"
#include "core/diag/secret_scanner.hpp"
#include "unit/diag/scanner_test_support.hpp"

namespace vc {
namespace {

using test::shown;
using test::utf8;

// RE2's matches as GlobalReplace takes them: each search starts where the last match
// ended, with the whole text as context.
std::vector<TextSpan> re2_matches(std::string_view text, std::size_t from = 0) {
  std::vector<TextSpan> spans;
  re2::StringPiece m;
  while (from <= text.size() && secret_pattern().Match(text, from, text.size(), RE2::UNANCHORED, &m, 1)) {
    const auto begin = static_cast<std::size_t>(m.data() - text.data());
    spans.push_back({begin, begin + m.size()});
    if (m.empty()) break;  // no alternative can match empty; a scanner span never is
    from = begin + m.size();
  }
  return spans;
}

std::vector<TextSpan> scanner_matches(std::string_view text, std::size_t from = 0) {
  std::vector<TextSpan> spans;
  for (auto m = find_secret(text, from); m; m = find_secret(text, m->end)) {
    spans.push_back(*m);
    if (m->end <= m->begin) break;
  }
  return spans;
}

std::string re2_replaced(std::string text) {
  RE2::GlobalReplace(&text, secret_pattern(), "[redacted]");
  return text;
}

std::string scanner_replaced(std::string text) {
  replace_secrets(text);
  return text;
}

// Empty when both lists agree, else the first difference with its surroundings.
std::string first_difference(std::string_view text, const std::vector<TextSpan>& scanner,
                             const std::vector<TextSpan>& re2) {
  for (std::size_t k = 0; k < std::max(scanner.size(), re2.size()); ++k) {
    if (k < scanner.size() && k < re2.size() && scanner[k] == re2[k]) continue;
    const auto describe = [&](const std::vector<TextSpan>& spans) {
      if (k >= spans.size()) return std::string("no match");
      return "[" + std::to_string(spans[k].begin) + ", " + std::to_string(spans[k].end) + ") \"" +
             shown(text, spans[k].begin, spans[k].end) + "\"";
    };
    const std::size_t at = k < re2.size() ? re2[k].begin : scanner[k].begin;
    return "match " + std::to_string(k) + ": scanner " + describe(scanner) + ", RE2 " + describe(re2) +
           "\naround: \"" + shown(text, at < 24 ? 0 : at - 24, at + 64) + "\"";
  }
  return "";
}

void expect_same_as_re2(std::string_view text, std::size_t from = 0) {
  EXPECT_EQ(first_difference(text, scanner_matches(text, from), re2_matches(text, from)), "")
      << "from " << from << " in \"" << shown(text, 0, 400) << "\"";
}

struct Case {
  const char* name;
  std::string value;
  std::string expected;  // after replacement
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const std::string k31 = "0123456789abcdefABCDEF012345678";
const std::string k32 = k31 + "9";

const Case kCases[] = {
    {"empty", "", ""},
    {"nothing_secret", "plain words, 42 of them", "plain words, 42 of them"},

    // The key alternative: prefix letters in either case, "-" or "%2d"/"%2D", then any
    // run of characters that are neither white space nor a quote.
    {"key_bare_prefix", "vc-", "[redacted]"},
    {"key_to_space", "vc-abc def", "[redacted] def"},
    {"key_upper", "VC-x", "[redacted]"},
    {"key_mixed", "vC-x", "[redacted]"},
    {"key_percent_lower", "Vc%2dx", "[redacted]"},
    {"key_percent_upper", "vc%2Dx", "[redacted]"},
    {"key_percent_other", "vc%2x vc%2", "vc%2x vc%2"},
    {"key_percent_alone", "vc% vc", "vc% vc"},
    {"key_double_percent_lower", "vc%252dx", "[redacted]"},
    {"key_double_percent_upper", "Vc%252Dx y", "[redacted] y"},
    {"key_double_percent_other", "vc%252x vc%25 vc%252", "vc%252x vc%25 vc%252"},
    {"key_json_escape", "vc\\u002dx", "[redacted]"},
    {"key_json_escape_upper_hex", "VC\\u002Dx\"", "[redacted]\""},
    {"key_json_escape_other", "vc\\U002dx vc\\u002ex vc\\u002 vc\\", "vc\\U002dx vc\\u002ex vc\\u002 vc\\"},
    {"key_unicode_hyphen", "vc\u2010x", "[redacted]"},
    {"key_unicode_hyphen_in_word", "xvc\u2010abc def", "x[redacted] def"},
    {"key_other_dashes_apart", "vc\u2011x vc\u2212x vc\u2013x", "vc\u2011x vc\u2212x vc\u2013x"},
    {"key_hyphen_apart", "v-c vc -", "v-c vc -"},
    {"key_inside_word", "xvc-abc", "x[redacted]"},
    {"key_after_underscore", "_vc-abc", "_[redacted]"},
    {"key_doubled_letter", "vvc-a", "v[redacted]"},
    {"key_ends_at_double_quote", "vc-a\"b", "[redacted]\"b"},
    {"key_ends_at_single_quote", "vc-a'b", "[redacted]'b"},
    {"key_ends_at_backtick", "vc-a`b", "[redacted]`b"},
    {"key_ends_at_tab", "vc-a\tb", "[redacted]\tb"},
    {"key_ends_at_vertical_tab", "vc-a\vb", "[redacted]\vb"},
    {"key_ends_at_no_break_space", "vc-a\u00a0b", "[redacted]\u00a0b"},
    {"key_ends_at_next_line", "vc-a\u0085b", "[redacted]\u0085b"},
    {"key_ends_at_ogham_space", "vc-a\u1680b", "[redacted]\u1680b"},
    {"key_ends_at_line_separator", "vc-a\u2028b", "[redacted]\u2028b"},
    {"key_ends_at_ideographic_space", "vc-a\u3000b", "[redacted]\u3000b"},
    {"key_through_zero_width_space", "vc-a\u200bb", "[redacted]"},
    {"key_through_controls", std::string("vc-a\x01\x1c\x7f", 7) + std::string(1, '\0') + "b", "[redacted]"},
    {"key_through_info_separator", "vc-a\x1f" "b", "[redacted]"},
    {"key_through_non_ascii", "vc-a\u00e9\u6587\U0001F600\u212A x", "[redacted] x"},
    {"key_through_other_keys", "vc-vc-vc%2d x", "[redacted] x"},
    {"keys_apart", "vc- vc-\tvc-'vc-", "[redacted] [redacted]\t[redacted]'[redacted]"},
    {"key_kelvin_sign_is_not_prefix", "v\u212A-x \u212Ac-x", "v\u212A-x \u212Ac-x"},
    {"key_after_run_of_29", "01234567890123456789012345678vc-x", "01234567890123456789012345678[redacted]"},
    {"key_letters_complete_run_of_32", "012345678901234567890123456789vc-x", "[redacted]"},
    {"key_after_run_of_32", k32 + "vc%2dx y", "[redacted] y"},
    {"key_after_long_run_other_hyphens", k32 + "vc%252Dx " + k31 + "VC\\u002dx " + k32 + "vc\u2010x",
     "[redacted] [redacted] [redacted]"},
    {"run_ending_in_prefix_without_hyphen", k31 + "vc%2x " + k31 + "vc\\u", "[redacted]%2x [redacted]\\u"},
    {"key_before_label", "vc-token=x", "[redacted]"},

    // The long run: 32 or more ASCII letters and digits, at any position, all of it.
    {"run_31", k31, k31},
    {"run_32", k32, "[redacted]"},
    {"run_64", k32 + k32, "[redacted]"},
    {"run_after_underscore", "_" + k32, "_[redacted]"},
    {"run_after_letter_outside_ascii", "\u00e9" + k32 + "\u00e9", "\u00e9[redacted]\u00e9"},
    {"run_split_by_underscore", k31 + "_" + k31, k31 + "_" + k31},
    {"run_split_by_kelvin_sign", k31 + "\u212A" + k31, k31 + "\u212A" + k31},
    {"run_then_hyphen", k32 + "-" + k32, "[redacted]-[redacted]"},
    {"run_starting_with_label", "token" + k32, "[redacted]"},
    {"run_ending_with_label", k32 + "token=x", "[redacted]=x"},
    {"run_holding_authorization", "authorization" + k31.substr(0, 19) + "=x", "[redacted]=x"},

    // Labels, at an ASCII word boundary, in any case; then the secret.
    {"authorization_bearer", "authorization: bearer abc", "[redacted]"},
    {"authorization_equals", "Authorization=abc", "[redacted]"},
    {"authorization_unicode_spaces", "AUTHORIZATION \u00a0:\u3000 BEARER\u2003x y",
     "[redacted] y"},
    {"authorization_bearer_as_secret", "authorization: bearer", "[redacted]"},
    {"authorization_bearer_then_quote", "authorization: bearer \"x\"", "[redacted]\""},
    {"authorization_bearer_then_two_quotes", "authorization: bearer \"\"x", "[redacted] \"\"x"},
    {"authorization_basic", "Authorization: Basic dXNlcjpwYXNz", "[redacted]"},
    {"authorization_basic_quoted", "authorization=\"basic 'x' y", "[redacted]' y"},
    {"authorization_basic_as_secret", "authorization: basic", "[redacted]"},
    {"authorization_basic_joined", "authorization: basicx y", "[redacted] y"},
    {"authorization_long_s_in_basic", "authorization: ba\u017Fic x", "[redacted]"},
    {"authorization_quoted_label", "\"authorization\": \"x\"", "\"[redacted]\""},
    {"authorization_single_quoted_label", "'Authorization' = 'Bearer x'", "'[redacted]'"},
    {"authorization_two_quotes_before_sign", "authorization\"\": x", "authorization\"\": x"},
    {"authorization_bearer_joined", "authorization: bearerx", "[redacted]"},
    {"authorization_nothing_after", "authorization:", "authorization:"},
    {"authorization_quote_after", "authorization: \"x\"", "[redacted]\""},
    {"authorization_quote_then_end", "authorization: \"", "authorization: \""},
    {"authorization_no_sign", "authorization bearer x", "authorization [redacted]"},
    {"authorization_in_word", "xauthorization: y", "xauthorization: y"},
    {"authorization_after_underscore", "_authorization: y", "_authorization: y"},
    {"authorization_after_digit", "1authorization: y", "1authorization: y"},
    {"authorization_after_letter_outside_ascii", "\u00e9authorization: y", "\u00e9[redacted]"},
    {"authorizations_not_a_label", "authorizations: y", "authorizations: y"},
    {"authorization_kelvin_secret", "authorization: Bearer \u212A", "[redacted]"},
    {"authorization_bearer_long_run", "authorization:bearer " + k32 + " z", "[redacted] z"},
    {"bearer_space", "bearer x", "[redacted]"},
    {"bearer_spaces", "Bearer  \t x y", "[redacted] y"},
    {"bearer_no_break_space", "bEaReR\u00a0x", "[redacted]"},
    {"bearer_line_separators", "BEARER\u2028\u2029x", "[redacted]"},
    {"bearer_alone", "bearer", "bearer"},
    {"bearer_space_then_end", "bearer ", "bearer "},
    {"bearer_then_quote", "bearer \"x\"", "[redacted]\""},
    {"bearer_then_single_quote", "Bearer 'x' y", "[redacted]' y"},
    {"bearer_then_quote_alone", "bearer \" x", "bearer \" x"},
    {"bearer_then_two_quotes", "bearer ''x", "bearer ''x"},
    {"bearer_then_backtick", "bearer `x`", "bearer `x`"},
    {"basic_alone_not_a_label", "basic x", "basic x"},
    {"bearer_joined", "bearerx", "bearerx"},
    {"bearer_zero_width_space_is_secret", "bearer\u200bx", "bearer\u200bx"},
    {"api_key_underscore", "api_key=x", "[redacted]"},
    {"api_key_hyphen_colon", "api-key: x", "[redacted]"},
    {"api_key_space", "api key = x", "[redacted]"},
    {"apikey", "apikey:x", "[redacted]"},
    {"api_key_two_separators", "api__key=x api  key=x", "api__key=x api  key=x"},
    {"api_key_tab_is_no_separator", "api\tkey=x", "api\tkey=x"},
    {"api_key_quotes_and_space", "api key\t'\t:\t'x", "[redacted]"},
    {"api_key_upper_double_quote", "API_KEY=\"x\"", "[redacted]\""},
    {"api_key_kelvin_sign", "api\u212Aey=x api_\u212AEY=x", "[redacted] [redacted]"},
    {"token_kelvin_sign", "to\u212Aen=x", "[redacted]"},
    {"token_spaces", "token = x", "[redacted]"},
    {"token_quoted_label", "token' = 'x'", "[redacted]'"},
    {"token_double_quote_before_sign", "token\"=x", "[redacted]"},
    {"token_two_quotes_before_sign", "token''=x", "token''=x"},
    {"token_quote_then_end", "token='", "token='"},
    {"token_two_quotes_after_sign", "token=''x token=\"\"x", "token=''x token=\"\"x"},
    {"token_backtick_is_no_label_quote", "token=`x`", "token=`x`"},
    {"token_sign_as_secret", "token:=x token= =x", "[redacted] [redacted]"},
    {"tokens_not_a_label", "tokens=x", "tokens=x"},
    {"token_in_word", "mytoken=x my_token=x", "mytoken=x my_token=x"},
    {"token_after_hyphen", "my-token=x x-api-key: abc", "my-[redacted] x-[redacted]"},
    {"token_after_kelvin_sign", "\u212Atoken=x", "\u212A[redacted]"},
    {"token_holding_key", "token=vc-abc def", "[redacted] def"},
    {"bearer_holding_key", "bearer vc-abc", "[redacted]"},
    {"api_key_holding_key_then_space", "api_key=vc-x y", "[redacted] y"},

    // Where one match ends, the next search begins, with the old text before it.
    {"key_then_label", "vc-a token=b", "[redacted] [redacted]"},
    {"key_then_quoted_label", "vc-a\"token=b", "[redacted]\"[redacted]"},
    {"run_then_underscore_label", k32 + "_token=x", "[redacted]_token=x"},
    {"label_then_key", "token=x vc-y", "[redacted] [redacted]"},

    // Long matches leave room to rewrite the value in place; short ones use it up, and
    // the rest goes to a new buffer.
    {"long_matches_then_short_ones", k32 + " " + k32 + " vc- vc- vc- vc- vc- vc- vc- vc- vc- token=x",
     "[redacted] [redacted] [redacted] [redacted] [redacted] [redacted] [redacted] [redacted] [redacted] "
     "[redacted] [redacted] [redacted]"},
    {"short_match_first", "vc- " + k32 + " x", "[redacted] [redacted] x"},
};

class SecretScannerTable : public testing::TestWithParam<Case> {};

TEST_P(SecretScannerTable, MatchesLikeRe2) {
  const Case& c = GetParam();
  EXPECT_EQ(re2_replaced(c.value), c.expected) << "the oracle itself";
  EXPECT_EQ(scanner_replaced(c.value), c.expected);
  expect_same_as_re2(c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecretScannerTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SecretScanner, FoldsLabelLettersLikeRe2) {
  const std::vector<std::string>& folds = test::characters_folding_to_ascii_letters();
  ASSERT_GT(folds.size(), 52u) << "RE2 folds the Kelvin sign and the long s too";
  // Each letter of each label and of the key prefix, replaced by each such character.
  const struct {
    std::string before, word, after;
  } places[] = {{"", "authorization", ": bearer x"}, {"authorization: ", "bearer", " x"},
                {"", "bearer", " x"},                {"", "api", "_key=x"},
                {"api_", "key", "=x"},               {"", "api", "key=x"},
                {"api", "key", "=x"},                {"", "token", "=x"},
                {"", "vc", "-x"},                    {"", "vc", "%2dx"},
                {"vc%2", "d", "x"},                 {"authorization: ", "basic", " x"},
                {"vc%252", "d", "x"},               {"vc\\u002", "d", "x"}};
  for (const auto& p : places)
    for (std::size_t k = 0; k < p.word.size(); ++k)
      for (const std::string& f : folds) {
        const std::string value = p.before + p.word.substr(0, k) + f + p.word.substr(k + 1) + p.after;
        expect_same_as_re2(value);
        ASSERT_FALSE(HasFailure()) << value;
      }
}

TEST(SecretScanner, ClassifiesEveryCharacterLikeRe2) {
  // Each character in each place where its class matters; one long text per place, so
  // RE2 reads it in one go. Above the BMP (none of it white space) every 61st will do.
  const std::vector<std::pair<std::string, std::string>> places = {
      {"vc-a", "b "},          {"bearer", "x "},         {"bearer ", " "},       {"token", "=x "},
      {"token=", "x "},        {"api_key=\"", " "},      {"authorization:", "bearer x "},
      {"authorization: bearer", "x "}, {"x", "token=y "}, {"", k32 + " "},        {k31, "a "},
      {"api", "key=x "},       {"vc", "-x "},            {"vc", "x "},
      {"vc\\u002", "x "},      {"vc%25", "dx "},         {k31.substr(0, 30) + "vc", "x "},
      {"authorization: basic", "x "}, {"bearer ", "x\" "}, {"authorization", ":x "}};
  for (const auto& [before, after] : places) {
    std::string text;
    for (char32_t c = 0; c < 0x110000; c += c < 0x10000 ? 1 : 61) {
      if (c >= 0xD800 && c < 0xE000) continue;
      text += before + utf8(c) + after;
    }
    expect_same_as_re2(text);
    EXPECT_EQ(scanner_replaced(text), re2_replaced(text)) << "place " << before << "_" << after;
  }
}

// Values built from the pieces the pattern turns on: prefix letters in both cases,
// hyphens plain and encoded, quotes, ASCII and Unicode white space, labels in mixed
// case, signs, runs of letters and digits around 32, letters outside ASCII.
class RandomValues : public testing::Test {
 protected:
  std::mt19937_64 rng_{0x5ec2e75ca11ULL};

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  std::string mixed_case(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z' && pick(3) == 0) c = static_cast<char>(c - 'a' + 'A');
    return s;
  }

  std::string alnum_run(std::size_t n) {
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(chars[pick(chars.size())]);
    return s;
  }

  std::string piece() {
    static const std::vector<std::string> pieces = {
        "v", "V", "c", "C", "vc", "VC", "Vc", "vC", "-", "%2d", "%2D", "%2", "%", "2", "d", "D",
        "\"", "'", "`", " ", "  ", "\t", "\n", "\r", "\v", "\f", "\u00a0", "\u0085", "\u1680", "\u2000",
        "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", "\u200b", "\ufeff", "\x1c",
        std::string(1, '\0'), "\x01", "\x7f", ":", "=", "_", ".", "/", "&", "k", "K", "\u212A",
        "s", "\u017F", "i", "\u0130", "\u0131", "\u00e9", "\u00c9", "\u6587", "\U0001F600", "0", "7",
        "x", "Z", "api", "key", "token", "bearer", "authorization", "api_key", "api-key", "api key",
        "apikey", "to\u212Aen", "api\u212Aey", "vc-", "VC%2D", "Bearer ", "Authorization: ", "%252d", "%25",
        "\\u002d", "\\u002D", "\\", "u002", "\u2010", "\u2011", "basic", "Basic ", "ba\u017Fic"};
    switch (pick(8)) {
      case 0:
        return alnum_run(28 + pick(8));
      case 1:
        return alnum_run(1 + pick(6));
      case 2:
      case 3:
        return mixed_case(pieces[pick(pieces.size())]);
      default:
        return pieces[pick(pieces.size())];
    }
  }

  std::string value() {
    std::string s;
    const std::size_t n = pick(24);
    for (std::size_t i = 0; i < n; ++i) s += piece();
    return s;
  }
};

TEST_F(RandomValues, ScannerMatchesLikeRe2) {
  for (int round = 0; round < 40000; ++round) {
    const std::string v = value();
    expect_same_as_re2(v);
    ASSERT_EQ(scanner_replaced(v), re2_replaced(v)) << "round " << round << " value \"" << shown(v, 0, v.size()) << "\"";
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

TEST_F(RandomValues, SearchFromAnyCharacterLikeRe2) {
  for (int round = 0; round < 10000; ++round) {
    const std::string v = value();
    std::size_t from = pick(v.size() + 1);
    while (from < v.size() && (static_cast<unsigned char>(v[from]) & 0xC0) == 0x80) ++from;
    expect_same_as_re2(v, from);
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

TEST_F(RandomValues, LongValuesLikeRe2) {
  std::string v;
  while (v.size() < (512u << 10)) v += piece();
  expect_same_as_re2(v);
  EXPECT_EQ(scanner_replaced(v), re2_replaced(v));
}

TEST(SecretScanner, RunsAcrossEightAndSixtyFourByteEdgesLikeRe2) {
  // The scanner reads words of 8 bytes and blocks of 64: every piece at every offset.
  const std::string pieces[] = {k31, k32, k32 + k32 + "x", "vc-abc", "x" + k31.substr(0, 20) + "vc%2Dq", "token=x",
                                "bearer x", "authorization: bearer y", "ab", "_token=x", "\u00e9" + k32};
  for (const std::string& piece : pieces)
    for (std::size_t offset = 0; offset < 140; ++offset)
      for (const char pad : {' ', 'a', '_'}) {
        const std::string value = std::string(offset, pad) + piece + " " + piece;
        expect_same_as_re2(value);
        EXPECT_EQ(scanner_replaced(value), re2_replaced(value));
        ASSERT_FALSE(HasFailure()) << "offset " << offset << " pad '" << pad << "' piece " << piece;
      }
}

TEST(SecretScanner, ReplacesNothingWithoutAMatch) {
  std::string value = "no secret in this value, nothing to replace";
  const char* data = value.data();
  replace_secrets(value);
  EXPECT_EQ(value, "no secret in this value, nothing to replace");
  EXPECT_EQ(value.data(), data);
}

}  // namespace
}  // namespace vc

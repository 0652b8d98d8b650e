// The payload scanner against its oracle, RE2 with the payload pattern: the same first
// match, on tricky values, on every character in the places where its class matters,
// and on many random values.
#include <re2/re2.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/diag/payload_scanner.hpp"
#include "core/diag/redaction.hpp"
#include "unit/diag/scanner_test_support.hpp"

namespace vc {
namespace {

using test::shown;
using test::utf8;

std::optional<std::size_t> re2_payload(std::string_view text) {
  re2::StringPiece m;
  if (!payload_pattern().Match(text, 0, text.size(), RE2::UNANCHORED, &m, 1)) return std::nullopt;
  EXPECT_EQ(m.data() + m.size(), text.data() + text.size()) << "a match runs to the end";
  return static_cast<std::size_t>(m.data() - text.data());
}

std::string re2_replaced(std::string text) {
  RE2::Replace(&text, payload_pattern(), "[redacted]");
  return text;
}

std::string scanner_replaced(std::string text) {
  if (const auto at = find_payload(text)) text = text.substr(0, *at) + "[redacted]";
  return text;
}

void expect_same_as_re2(std::string_view text) {
  const auto scanner = find_payload(text), re2 = re2_payload(text);
  EXPECT_EQ(scanner, re2) << "in \"" << shown(text, 0, 400) << "\"";
}

struct Case {
  const char* name;
  std::string value;
  std::string expected;  // after replacement
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case kCases[] = {
    {"empty", "", ""},
    {"no_marker", "read failed: file not found", "read failed: file not found"},
    {"err_value", "an Err value: x", "an [redacted]"},
    {"err_value_two_spaces", "Err  value: x", "Err  value: x"},
    {"config", "config: x", "[redacted]"},
    {"configuration", "configuration= x", "[redacted]"},
    {"config_content", "config content: x", "[redacted]"},
    {"config_contents", "CONFIG CONTENTS: x", "[redacted]"},
    {"config_file_content", "config file content: x", "[redacted]"},
    {"configuration_file_contents", "Configuration File Contents = x", "[redacted]"},
    {"configuration_contents", "configuration contents: x", "[redacted]"},
    {"config_file_alone", "config file: x", "config file: x"},
    {"config_contents_then_word", "config contents x: y", "config contents x: y"},
    {"config_contentss", "config contentss: x", "config contentss: x"},
    {"configurations", "configurations: x", "configurations: x"},
    {"config_tab_content", "config\tcontent: x", "config\tcontent: x"},
    {"config_white_space_before_sign", "config \u00a0\u3000\t: x", "[redacted]"},
    {"config_long_s", "config content\u017F: x config file conten\u017F: y", "[redacted]"},
    {"prompt", "prompt=x", "[redacted]"},
    {"prompt_double_quote", "{\"prompt\": \"x\"}", "{\"[redacted]"},
    {"prompt_single_quote", "'prompt' : x", "'[redacted]"},
    {"prompt_two_quotes", "prompt'': x", "prompt'': x"},
    {"prompt_backtick", "prompt`: x", "prompt`: x"},
    {"prompt_quote_after_space", "prompt ': x", "prompt ': x"},
    {"prompt_in_word", "reprompt: x re_prompt: y", "reprompt: x re_prompt: y"},
    {"prompt_after_hyphen", "re-prompt: x", "re-[redacted]"},
    {"prompt_after_letter_outside_ascii", "\u00e9prompt: x", "\u00e9[redacted]"},
    {"promptly", "promptly: x", "promptly: x"},
    {"prompt_no_sign", "prompt x", "prompt x"},
    {"http_response", "HTTP response: x", "[redacted]"},
    {"http_response_body", "http response body= x", "[redacted]"},
    {"http_response_long_s", "http re\u017Fponse: x", "[redacted]"},
    {"model_response", "model response: x", "[redacted]"},
    {"model_response_body", "Model Response Body: x", "[redacted]"},
    {"model_response_bodies", "model response bodies: x", "model response bodies: x"},
    {"response_body", "response body: x", "[redacted]"},
    {"response_alone", "response: x", "response: x"},
    {"http_alone", "http: x", "http: x"},
    {"first_of_two", "a prompt: b config: c", "a [redacted]"},
    {"later_after_failed", "prompt x, then config: y", "prompt x, then [redacted]"},
    {"runs_over_lines", "x\nprompt:\nline\n", "x\n[redacted]"},
    {"sign_at_end", "prompt:", "[redacted]"},
    {"kelvin_sign_is_no_k", "\u212Aprompt: x", "\u212A[redacted]"},
};

class PayloadScannerTable : public testing::TestWithParam<Case> {};

TEST_P(PayloadScannerTable, FindsLikeRe2) {
  const Case& c = GetParam();
  EXPECT_EQ(re2_replaced(c.value), c.expected) << "the oracle itself";
  EXPECT_EQ(scanner_replaced(c.value), c.expected);
  expect_same_as_re2(c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, PayloadScannerTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PayloadScanner, FoldsMarkerLettersLikeRe2) {
  const std::vector<std::string> folds = test::characters_folding_to_ascii_letters();
  for (const std::string marker : {"err value", "configuration file contents", "config contents", "prompt",
                                   "http response body", "model response", "response body"})
    for (std::size_t k = 0; k < marker.size(); ++k) {
      if (marker[k] == ' ') continue;
      for (const std::string& f : folds) {
        const std::string value = "x " + marker.substr(0, k) + f + marker.substr(k + 1) + ": y";
        expect_same_as_re2(value);
        ASSERT_FALSE(HasFailure()) << value;
      }
    }
}

TEST(PayloadScanner, ClassifiesEveryCharacterLikeRe2) {
  // Each character before the marker (word boundary), between marker and sign (white
  // space), in place of a quote or a space, and before the sign.
  const std::vector<std::pair<std::string, std::string>> places = {
      {"", "prompt: x"}, {"prompt", ": x"}, {"prompt'", "= x"}, {"config", "contents: x"},
      {"http", "response: x"}, {"err", "value: x"}, {"prompt", "x"}};
  for (const auto& [before, after] : places)
    for (char32_t c = 0; c < 0x110000; c += c < 0x10000 ? 1 : 61) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const std::string value = before + utf8(c) + after;
      expect_same_as_re2(value);
      ASSERT_FALSE(HasFailure()) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(PayloadScanner, RandomValuesLikeRe2) {
  static const std::vector<std::string> pieces = {
      "err", "value", "config", "uration", "content", "s", "\u017F", "file", "prompt", "http", "model",
      "response", "body", "Err Value", "CONFIG", "Response Body", "HTTP", " ", "  ", "\t", "\n", "\u00a0",
      "\u2028", "\u3000", "\u200b", "'", "\"", "`", ":", "=", "_", "-", "x", "Z", "9", "\u00e9", "\u212A",
      "re", "pro", "mpt", "con", "fig", "config contents", "http response", "model response body",
      "configuration file content", "err value"};
  std::mt19937_64 rng(0x9a110adULL);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 40000; ++round) {
    std::string v;
    const std::size_t n = pick(16);
    for (std::size_t i = 0; i < n; ++i) v += pieces[pick(pieces.size())];
    expect_same_as_re2(v);
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

}  // namespace
}  // namespace vc

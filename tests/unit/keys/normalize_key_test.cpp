// What a pasted text cleans to, and whether the cleaned key passes the format check.
#include <gtest/gtest.h>

#include <string>

#include "core/keys/key_format.hpp"
#include "core/keys/normalize_key.hpp"

namespace vc {
namespace {

using namespace std::string_literals;

struct PasteCase {
  const char* name;
  std::string pasted;
  std::string cleaned;
  bool passes;
};

const std::string kBody = "Ab3dEf6hIj9kLm2nOp5q";  // 20 characters
const std::string kKey = "vc-" + kBody;

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const PasteCase kCases[] = {
    {"bare_key", kKey, kKey, true},
    {"quotation_marks", "\"" + kKey + "\"", kKey, true},
    {"apostrophes", "'" + kKey + "'", kKey, true},
    {"curly_double_quotes", "\u201C" + kKey + "\u201D", kKey, true},
    {"grave_accents", "`" + kKey + "`", kKey, true},
    {"comma_after", kKey + ",", kKey, true},
    {"trailing_newline", kKey + "\n", kKey, true},
    {"trailing_crlf_and_tab", "\t" + kKey + "\r\n", kKey, true},
    {"zero_width_space_inside", "vc-Ab3dEf\u200B6hIj9kLm2nOp5q", kKey, true},
    {"byte_order_mark_inside", "\uFEFFvc-Ab3dEf6hIj9\uFEFFkLm2nOp5q", kKey, true},
    {"controls_inside", std::string("vc-Ab3dEf\x01" "6hIj9kLm2n\x7fOp5q\xC2\x85"), kKey, true},
    {"unicode_spaces", "\u3000vc-Ab3d\u2003Ef6hIj9kLm2nOp5q\u2029\u205F", kKey, true},
    // A paste from a rich-text editor: no-break spaces and typographic quotes around it.
    {"rich_text_paste", "\u00A0\u201C" + kKey + "\u201D\u00A0\u202F", kKey, true},
    {"curly_single_quotes_stay", "\u2018" + kKey + "\u2019", "vc-\u2018" + kKey + "\u2019", false},
    {"bearer_header_value", "Bearer " + kKey, kKey, true},
    {"bearer_capitals_colon_space", "BEARER: " + kKey, kKey, true},
    {"bearer_many_colons", "bearer:::" + kKey, kKey, true},
    {"bearer_colons_only", "Bearer::", "", false},
    {"bearer_alone", "bearer", "", false},
    {"bearer_later_stays", kKey + "bearer", kKey + "bearer", true},
    {"authorization_label_is_not_bearer", "Authorization: Bearer " + kKey, "vc-Authorization:Bearer" + kKey, true},
    {"prefix_missing", kBody, kKey, true},
    {"prefix_in_capitals", "VC-" + kBody, "vc-VC-" + kBody, true},
    {"prefix_only", "vc-", "vc-", false},
    {"short_text", "ab", "vc-ab", false},
    {"empty", "", "", false},
    {"white_space_only", " \t\r\n\u00A0\u3000\u200B\uFEFF", "", false},
    {"marks_only", "\"'`,\u201C\u201D", "", false},
    {"eleven_bytes", "vc-" + repeat('a', 8), "vc-" + repeat('a', 8), false},
    {"twelve_bytes", "vc-" + repeat('a', 9), "vc-" + repeat('a', 9), true},
    {"256_bytes", "vc-" + repeat('b', 253), "vc-" + repeat('b', 253), true},
    {"257_bytes", "vc-" + repeat('b', 254), "vc-" + repeat('b', 254), false},
    {"letter_outside_ascii", "vc-Ab3dEf6hIj9kLm2n\u00E9p5q", "vc-Ab3dEf6hIj9kLm2n\u00E9p5q", false},
    {"nul_bytes", "vc-Ab3d\0Ef6hIj9\0kLm2nOp5q"s, kKey, true},
    // A lone surrogate from the page arrives as U+FFFD; it stays and fails the check.
    {"replacement_character", "vc-Ab3dEf6h\uFFFDIj9kLm2nOp5q", "vc-Ab3dEf6h\uFFFDIj9kLm2nOp5q", false},
    {"ill_formed_utf8_kept", "vc-Ab3dEf6h\xED\xA0\x80Ij9kLm2n", "vc-Ab3dEf6h\xED\xA0\x80Ij9kLm2n", false},
    {"lone_continuation_byte", "vc-Ab3dEf6h\x80Ij9kLm2n", "vc-Ab3dEf6h\x80Ij9kLm2n", false},
};

class PastedText : public testing::TestWithParam<PasteCase> {};

TEST_P(PastedText, CleansAndChecks) {
  const PasteCase& c = GetParam();
  const std::string cleaned = normalize_key(c.pasted);
  EXPECT_EQ(cleaned, c.cleaned);
  EXPECT_EQ(key_format_ok(cleaned), c.passes);
}

INSTANTIATE_TEST_SUITE_P(Table, PastedText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST(PastedText, EveryPrintableAsciiCharacterPassesAndNothingElse) {
  for (int c = 0; c < 256; ++c) {
    const std::string key = "vc-" + repeat('a', 10) + static_cast<char>(c);
    EXPECT_EQ(key_format_ok(key), c >= 33 && c <= 126) << c;
  }
}

TEST(PastedText, OneMebibyteOfTextCleansWithoutPassing) {
  std::string big = "vc-";
  while (big.size() < (1u << 20)) big += "Ab3dEf6hIj \u00A0";
  const std::string cleaned = normalize_key(big);
  EXPECT_GT(cleaned.size(), KEY_MAX_LEN);
  EXPECT_FALSE(key_format_ok(cleaned));
}

TEST(PastedText, CleaningTwiceChangesNothing) {
  for (const PasteCase& c : kCases) {
    const std::string once = normalize_key(c.pasted);
    if (once.empty()) continue;
    EXPECT_EQ(normalize_key(once), once) << c.name;
  }
}

}  // namespace
}  // namespace vc

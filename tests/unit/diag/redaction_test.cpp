// Every value of a log line goes through the redaction rules in order; the table shows
// the written form (after quoting) of one field.
#include <gtest/gtest.h>

#include "unit/diag/log_test_support.hpp"

namespace vc {
namespace {

using test::written_value;

struct Case {
  const char* name;
  const char* event;
  const char* key;
  std::string value;
  std::string expected;  // as written after "key=", quotes and escapes included
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const std::string kKey = "vc-9fJq2LmZx8RtY4wPb6NsKd3HvGc7Ae1UoIuTyQ5r";

const Case kCases[] = {
    // Model rule: only letters, digits and - . / : _ survive; anything else replaces the
    // whole value and skips the other rules.
    {"model_plain", "connect", "model", "claude-3-5-sonnet", "claude-3-5-sonnet"},
    {"model_all_allowed_chars", "connect", "model", "org/gpt-4o:latest_v1.2", "org/gpt-4o:latest_v1.2"},
    {"model_with_space", "connect", "model", "gpt 4o", "[redacted]"},
    {"model_non_ascii_letter", "connect", "model", "mod\u00e8le", "[redacted]"},
    {"model_with_quote", "connect", "model", "a\"b", "[redacted]"},
    {"model_empty", "connect", "model", "", "\"\""},
    {"model_key_shaped_still_secret_rule", "connect", "model", kKey, "[redacted]"},
    {"model_rule_only_for_model_key", "connect", "detail", "gpt 4o", "\"gpt 4o\""},

    // Payload rule, `message` only: from the marker to the end.
    {"payload_config_file_contents", "connect", "message", "read failed: config file contents: {\"a\":1}",
     "\"read failed: [redacted]\""},
    {"payload_err_value", "panic", "message", "unwrap on an Err value: Os { code: 2 }", "\"unwrap on an [redacted]\""},
    {"payload_configuration_equals", "connect", "message", "bad configuration = {x}", "\"bad [redacted]\""},
    {"payload_config_content", "connect", "message", "config content: x", "[redacted]"},
    {"payload_config_contents_upper", "connect", "message", "CONFIG CONTENTS= x", "[redacted]"},
    {"payload_configuration_file_content", "connect", "message", "Configuration file content : x", "[redacted]"},
    {"payload_prompt_json_quote", "ui_error", "message", "{\"prompt\": \"tell me a secret\"}", "\"{\\\"[redacted]\""},
    {"payload_prompt_single_quote", "ui_error", "message", "'prompt': x", "'[redacted]"},
    {"payload_http_response_body", "connect", "message", "failed. HTTP response body: {\"error\":\"x\"}",
     "\"failed. [redacted]\""},
    {"payload_http_response", "connect", "message", "http response=<html>", "[redacted]"},
    {"payload_model_response", "test", "message", "model response: Sure! here", "[redacted]"},
    {"payload_model_response_body", "test", "message", "model response body: x", "[redacted]"},
    {"payload_response_body", "test", "message", "response body = all of it", "[redacted]"},
    {"payload_runs_over_lines", "test", "message", "prompt:\nline two\nline three", "[redacted]"},
    {"payload_white_space_before_colon", "test", "message", "config file contents\n\t: x", "[redacted]"},
    {"payload_needs_word_boundary", "test", "message", "reprompt: x", "\"reprompt: x\""},
    {"payload_needs_colon_or_equals", "test", "message", "promptly: fine", "\"promptly: fine\""},
    {"payload_not_in_other_keys", "test", "detail", "config file contents: x", "\"config file contents: x\""},
    // RE2's boundary is ASCII: a non-ASCII letter before a marker still redacts.
    {"payload_after_non_ascii_letter", "test", "message", "\u00e9prompt: x", "\u00e9[redacted]"},

    // Home rule: the home folder becomes ~, also with %20 for its space; case-sensitive.
    {"home_path", "startup", "data_dir", "/home/ann lee/Library/Application Support/Vellumcrest Desktop",
     "\"~/Library/Application Support/Vellumcrest Desktop\""},
    {"home_url_encoded_space", "connect", "url", "file:///home/ann%20lee/x.json", "file://~/x.json"},
    {"home_every_match", "connect", "paths", "/home/ann lee/a:/home/ann lee/b", "~/a:~/b"},
    {"home_case_sensitive", "connect", "path", "/HOME/ANN LEE/x", "\"/HOME/ANN LEE/x\""},
    {"home_other_user", "connect", "path", "/home/annlee/x", "/home/annlee/x"},

    // Secret rule, alternative 1: the key prefix and its hyphen, to white space or a quote.
    {"key_plain", "connect", "input", kKey, "[redacted]"},
    {"key_upper_case", "connect", "input", "VC-ABC123", "[redacted]"},
    {"key_mixed_case", "connect", "input", "Vc-aBc123", "[redacted]"},
    {"key_inside_longer_word", "connect", "input", "xyzvc-abc rest", "\"xyz[redacted] rest\""},
    {"key_url_encoded_hyphen", "connect", "url", "https://x/?k=vc%2dabc123&z=1", "https://x/?k=[redacted]"},
    {"key_url_encoded_upper", "connect", "url", "VC%2Dabc", "[redacted]"},
    {"key_stops_at_single_quote", "connect", "input", "key='vc-abc'", "key='[redacted]'"},
    {"key_stops_at_backtick", "connect", "input", "`vc-abc`x", "`[redacted]`x"},
    {"key_prefix_alone", "connect", "input", "vc-", "[redacted]"},
    {"key_in_json", "connect", "body", "{\"key\":\"" + kKey + "\"}", "\"{\\\"key\\\":\\\"[redacted]\\\"}\""},
    {"key_in_message_with_payload", "connect", "message", "saving " + kKey + " failed", "\"saving [redacted] failed\""},
    {"key_stops_at_no_break_space", "connect", "input", "vc-abc\u00a0tail", "\"[redacted] tail\""},
    // The hyphen written twice URL-encoded, as a JSON escape, or as the Unicode hyphen.
    {"key_double_url_encoded_hyphen", "connect", "url", "https://x/?k=vc%252dabc123&z=1", "https://x/?k=[redacted]"},
    {"key_double_url_encoded_upper", "connect", "url", "VC%252Dabc", "[redacted]"},
    {"key_json_escaped_hyphen", "connect", "body", "{\"key\":\"vc\\u002dabc123\"}", "\"{\\\"key\\\":\\\"[redacted]\\\"}\""},
    {"key_json_escaped_hyphen_upper", "connect", "body", "vc\\u002Dabc", "[redacted]"},
    {"key_unicode_hyphen", "connect", "input", "vc\u2010abc123 rest", "\"[redacted] rest\""},
    // A key right after a run of letters and digits that the key's own letters make 32
    // long: the run and the key go together.
    {"key_after_run_of_30", "connect", "detail", "0123456789abcdef0123456789abcdvc-secret",
     "[redacted]"},
    {"key_after_long_run", "connect", "detail", "id=0123456789abcdef0123456789abcdef01vc%2dsecret end",
     "\"id=[redacted] end\""},

    // Alternative 2: a run of 32 or more ASCII letters and digits.
    {"hex_digest_32", "connect", "sha", "0123456789abcdef0123456789abcdef", "[redacted]"},
    {"run_31_kept", "connect", "sha", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcde"},
    {"uuid_hyphenated_kept", "connect", "id", "123e4567-e89b-12d3-a456-426614174000",
     "123e4567-e89b-12d3-a456-426614174000"},
    {"uuid_bare_redacted", "connect", "id", "123e4567e89b12d3a456426614174000", "[redacted]"},
    {"run_inside_text", "connect", "detail", "sha=ABCDEFabcdef0123456789ABCDEFabcdef01 end", "\"sha=[redacted] end\""},

    // Alternative 3: labels followed by a secret.
    {"authorization_bearer", "connect", "header", "Authorization: Bearer abc.def", "[redacted]"},
    {"authorization_bearer_any_case", "connect", "header", "AUTHORIZATION :  bEaReR   tok.1", "[redacted]"},
    {"authorization_equals", "connect", "header", "authorization=xyz", "[redacted]"},
    {"bearer_alone", "connect", "header", "header Bearer abc.def-ghi rest", "\"header [redacted] rest\""},
    {"bearer_em_space", "connect", "header", "bearer\u2003abc", "[redacted]"},
    {"api_key_quoted_value", "connect", "line", "api_key=\"abc\"", "\"[redacted]\\\"\""},
    {"api_key_hyphen_colon", "connect", "line", "x-api-key: abc", "x-[redacted]"},
    {"api_key_space_upper", "connect", "line", "API KEY = abc", "[redacted]"},
    {"apikey_joined", "connect", "line", "apikey:abc", "[redacted]"},
    {"api_key_two_separators_kept", "connect", "line", "api__key=abc", "api__key=abc"},
    {"api_key_label_quote_before_colon", "connect", "line", "'api_key': 'abc'", "'[redacted]'"},
    {"token_json", "connect", "line", "{\"token\": \"abc123\"}", "\"{\\\"[redacted]\\\"}\""},
    {"token_query", "connect", "url", "token=abc&x=1", "[redacted]"},
    {"token_no_break_space_around_equals", "connect", "line", "token\u00a0=\u00a0abc", "[redacted]"},
    {"tokens_not_a_label", "connect", "line", "tokens=abc", "tokens=abc"},
    {"label_after_non_ascii_letter", "connect", "line", "\u00e9api_key=abc", "\u00e9[redacted]"},
    // A control character reads as a space in the line, so it separates like one.
    {"bearer_control_separator", "connect", "header", "Bearer\x01secret", "[redacted]"},
    {"bearer_nul_separator", "connect", "header", std::string("bearer\0secret", 13), "[redacted]"},
    {"authorization_control_separators", "connect", "header", "Authorization\x1f:\x7f" "Bearer\x02secret",
     "[redacted]"},
    {"token_control_separators", "connect", "line", "token\x1f=\x1fsecret", "[redacted]"},
    {"api_key_control_between_words", "connect", "line", "api\x01key=secret", "[redacted]"},
    {"api_key_c1_control_separator", "connect", "line", "api_key:\u0085secret", "[redacted]"},
    // Other schemes of the authorization header, and quoted credentials.
    {"authorization_basic", "connect", "header", "Authorization: Basic dXNlcjpwYXNz", "[redacted]"},
    {"authorization_basic_any_case", "connect", "header", "authorization=BASIC  dXNlcjpwYXNz rest",
     "\"[redacted] rest\""},
    {"authorization_basic_json", "connect", "headers", "{\"Authorization\": \"Basic dXNlcjpwYXNz\"}",
     "\"{\\\"[redacted]\\\"}\""},
    {"authorization_json_quoted_label", "connect", "headers", "{\"authorization\":\"abc.def\"}",
     "\"{\\\"[redacted]\\\"}\""},
    {"bearer_double_quoted", "connect", "header", "bearer \"secret\"", "\"[redacted]\\\"\""},
    {"bearer_single_quoted", "connect", "header", "Bearer 'secret'", "[redacted]'"},
    {"authorization_bearer_quoted", "connect", "header", "Authorization: Bearer \"secret\"", "\"[redacted]\\\"\""},

    // Folding: control and White_Space characters become one space each.
    {"tab_and_line_feed", "connect", "detail", "a\tb\nc", "\"a b c\""},
    {"carriage_return_nul_del", "connect", "detail", std::string("a\r\0\x7f", 4) + "b", "\"a   b\""},
    {"c1_control", "connect", "detail", "a\u0085b\u009fc", "\"a b c\""},
    {"unicode_white_space", "connect", "detail", "a\u00a0b\u1680c\u2000d\u200ae\u2028f\u2029g\u202fh\u205fi\u3000j",
     "\"a b c d e f g h i j\""},
    {"zero_width_space_is_not_white_space", "connect", "detail", "a\u200bb", "a\u200bb"},
    {"api_key_tab_between_words", "connect", "line", "api\tkey=x", "[redacted]"},

    // Quoting: empty, a space or a double quote; escapes inside quotes only.
    {"empty_value", "connect", "detail", "", "\"\""},
    {"double_quote", "connect", "detail", "a\"b", "\"a\\\"b\""},
    {"backslash_unquoted", "connect", "detail", "C:\\dir", "C:\\dir"},
    {"backslash_quoted", "connect", "detail", "a \\ b", "\"a \\\\ b\""},
    {"single_quote_unchanged", "connect", "detail", "it's ok", "\"it's ok\""},
    {"printable_non_ascii_unchanged", "connect", "detail", "na\u00efve caf\u00e9 \u6587\u5b57", "\"na\u00efve caf\u00e9 \u6587\u5b57\""},
    {"format_char_escaped", "connect", "detail", "x \ufeff y\u200b", "\"x \\u{feff} y\\u{200b}\""},
    {"private_use_escaped", "connect", "detail", "x \ue000", "\"x \\u{e000}\""},
    {"unassigned_escaped", "connect", "detail", "x \u0378", "\"x \\u{378}\""},
    {"combining_mark_escaped", "connect", "detail", "cafe\u0301 ok", "\"cafe\\u{301} ok\""},
    {"emoji_unchanged", "connect", "detail", "ok \U0001F600", "\"ok \U0001F600\""},
    // Bidirectional controls could make a line read as another: always quoted, escaped.
    {"bidi_override_quoted", "connect", "detail", "abc\u202edef", "\"abc\\u{202e}def\""},
    {"bidi_isolates_quoted", "connect", "detail", "\u2066x\u2069", "\"\\u{2066}x\\u{2069}\""},
    {"bidi_embedding_quoted", "connect", "path", "a\u202ab\u202bc\u202cd\u202de", "\"a\\u{202a}b\\u{202b}c\\u{202c}d\\u{202d}e\""},
    {"bidi_first_strong_isolate_quoted", "connect", "detail", "x\u2068y\u2067z", "\"x\\u{2068}y\\u{2067}z\""},
    {"bidi_neighbours_not_quoted", "connect", "detail", "z\u2065w\u200ey\u2070", "z\u2065w\u200ey\u2070"},

    // Bytes that are not UTF-8 (from paths) are shown as U+FFFD.
    {"invalid_bytes", "connect", "path", "/tmp/x\xff\xfe/y", "/tmp/x\ufffd\ufffd/y"},
    {"truncated_sequence", "connect", "path", "a\xe2\x82", "a\ufffd"},
    {"overlong_encoding", "connect", "path", "\xc0\xaf", "\ufffd\ufffd"},
    {"surrogate_bytes", "connect", "path", "\xed\xa0\x80", "\ufffd\ufffd\ufffd"},
};

class RedactionTable : public testing::TestWithParam<Case> {};

TEST_P(RedactionTable, WritesTheRedactedForm) {
  const Case& c = GetParam();
  static const auto home = build_home_pattern("/home/ann lee");
  EXPECT_EQ(written_value(c.event, c.key, c.value, home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, RedactionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Redaction, HomeRuleRunsBeforeSecretRule) {
  // A home folder that looks like a secret run is still shown as ~, and what follows it
  // is still checked for secrets.
  const auto home = build_home_pattern("/home/0123456789abcdef0123456789abcdef");
  EXPECT_EQ(written_value("e", "path", "/home/0123456789abcdef0123456789abcdef/token=x", home), "~/[redacted]");
}

TEST(Redaction, PayloadRuleRunsBeforeHomeRule) {
  const auto home = build_home_pattern("/home/ann");
  EXPECT_EQ(written_value("e", "message", "open /home/ann/x: prompt: /home/ann/y", home), "\"open ~/x: [redacted]\"");
}

TEST(Redaction, FoldingRunsBeforeTheOtherRules) {
  // What reads as a space in the line is a space to every rule.
  const auto home = build_home_pattern("/home/ann lee");
  EXPECT_EQ(written_value("e", "message", "read: config file\tcontents: {\"a\":1}", home), "\"read: [redacted]\"");
  EXPECT_EQ(written_value("e", "path", "/home/ann\u00a0lee/x", home), "~/x");
  EXPECT_EQ(written_value("e", "path", "/home/ann\x1flee/x", home), "~/x");
  // A home folder holding such a character is found too.
  const auto tabbed = build_home_pattern("/home/a\tb");
  EXPECT_EQ(written_value("e", "path", "/home/a\tb/x /home/a b/y", tabbed), "\"~/x ~/y\"");
}

TEST(Redaction, ModelRuleSkipsFoldingAndKeepsCap) {
  EXPECT_EQ(written_value("ui_error", "model", "a\tb"), "[redacted]");
}

}  // namespace
}  // namespace vc

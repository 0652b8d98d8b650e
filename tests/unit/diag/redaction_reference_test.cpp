// The whole value rule (model, payload, home, secrets, folding, cap) against the same
// rules done with the RE2 patterns alone: byte for byte the same value, in every field,
// with every kind of home folder, on many random values.
#include <gtest/gtest.h>

#include <random>

#include "core/diag/redaction.hpp"
#include "unit/diag/scanner_test_support.hpp"

namespace vc {
namespace {

TEST(RedactionReference, RandomValuesLikeRe2Alone) {
  static const std::vector<std::string> pieces = {
      "vc-", "VC%2d", "vc", "-", "%2D", "\"", "'", "`", " ", "\t", "\n", "\u00a0", "\u2028", "\u3000", "\u200b",
      "\x01", "\x7f", "\u0085", "\xff", "\xe2\x82", ":", "=", "_", "/", "~", "\u212A", "\u017F", "\u00e9",
      "\u6587", "\U0001F600", "Authorization: ", "bearer ", "api_key", "token", "x", "Z", "7",
      "0123456789abcdefABCDEF0123456789", "err value: ", "config file contents=", "prompt", "model response",
      "/home/ann lee", "/home/ann%20lee", "/Users/Zo\u00eb \u00d1", "%20", "claude-sonnet-4-5", "org/gpt:1.2_a",
      "%252d", "\\u002D", "\u2010", "Basic ", "\x1f", std::string(1, '\0'), "\u202e", "0123456789abcdefABCDEF0123456"};
  static const char* const kKeys[] = {"message", "detail", "model", "stack"};
  static const char* const kEvents[] = {"connect", "ui_error"};
  std::vector<std::shared_ptr<const re2::RE2>> homes = {nullptr};
  for (const char* home : {"/home/ann lee", "/", "a", "/Users/Zo\u00eb \u00d1", " x", "%20", "token"})
    homes.push_back(build_home_pattern(home));

  std::mt19937_64 rng(0x4edac7edULL);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 20000; ++round) {
    std::string raw;
    const std::size_t n = pick(40);
    for (std::size_t i = 0; i < n; ++i) raw += pieces[pick(pieces.size())];
    const char* key = kKeys[pick(4)];
    const char* event = kEvents[pick(2)];
    const re2::RE2* home = homes[pick(homes.size())].get();
    ASSERT_EQ(redact_log_value(event, key, raw, home), test::reference_redacted_value(event, key, raw, home))
        << "round " << round << " " << event << " " << key << " \"" << test::shown(raw, 0, raw.size()) << "\"";
  }
}

TEST(RedactionReference, LongValueLikeRe2Alone) {
  // Long enough to be cut at its limit, with matches of every rule on the way.
  std::string raw;
  for (int i = 0; raw.size() < LOG_VALUE_MAX_BYTES + 100; ++i)
    raw += "/home/ann lee/x vc-" + std::to_string(i) + " token=abc 0123456789abcdef0123456789abcdef\u00a0"
           "caf\u00e9 plain words ";
  const auto home = build_home_pattern("/home/ann lee");
  for (const char* key : {"detail", "message"}) EXPECT_EQ(redact_log_value("connect", key, raw, home.get()),
                                                         test::reference_redacted_value("connect", key, raw, home.get()));
}

}  // namespace
}  // namespace vc

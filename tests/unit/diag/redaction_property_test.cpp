// Whatever surrounds it, in whatever field and letter case, a key never reaches a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "core/diag/logger.hpp"
#include "core/diag/redaction.hpp"

namespace vc {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

class KeyNeverLogged : public testing::Test {
 protected:
  std::mt19937_64 rng_{0x5eedc0ffeeULL};

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  std::string random_alnum(std::size_t n) {
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(chars[pick(chars.size())]);
    return s;
  }

  std::string random_case(std::string s) {
    for (char& c : s)
      if (pick(2)) c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    return s;
  }

  // Text of the kinds that surround values in real lines: words, punctuation, quotes,
  // control and white-space characters, non-ASCII text, labels and payload markers.
  std::string random_context() {
    static const std::vector<std::string> pieces = {
        "a",  "Z",  "7",  " ",  "  ", "\t", "\n", "\r\n", "\"", "'", "`",  "=",  ":",  "/",  "-",  "%",
        "_",  ".",  ",",  "{",  "}",  "[",  "]",  "\\",   "\u00a0", "\u2003", "\u200b", "\u00e9", "\u20ac",
        "\U0001F600", "\x01", "\x7f", "\xff", "error ", "Authorization: Bearer ", "bearer ", "api_key=",
        "\"api-key\": \"", "token=", "config file contents: ", "response body=", "/home/ann lee/", "%20",
        "vc", "v", "c-", "VC", "%2d", "key", "tok", "x-api-key:"};
    std::string s;
    const std::size_t n = pick(12);
    for (std::size_t i = 0; i < n; ++i) {
      if (pick(4) == 0)
        s += random_alnum(1 + pick(20));
      else
        s += pieces[pick(pieces.size())];
    }
    return s;
  }
};

TEST_F(KeyNeverLogged, InAnyFieldAnyCaseAnyContext) {
  static const char* kKeys[] = {"message", "model", "stack", "detail", "path", "input", "url", "error"};
  static const char* kEvents[] = {"ui_error", "connect", "panic", "key_check"};
  Logger logger;
  logger.home_pattern = build_home_pattern("/home/ann lee");

  for (int round = 0; round < 5000; ++round) {
    const std::string body = random_alnum(40);
    std::string key = pick(4) == 0 ? "vc%2" + std::string(pick(2) ? "d" : "D") + body : "vc-" + body;
    key = random_case(key);

    LogFields fields;
    std::size_t field_count = 1 + pick(3);
    for (std::size_t f = 0; f < field_count; ++f) fields.emplace_back(kKeys[pick(std::size(kKeys))], random_context());
    auto& target = fields[pick(fields.size())].second;
    target = random_context() + key + random_context();
    if (pick(3) == 0) target += key;  // twice in one value

    const std::string event = kEvents[pick(std::size(kEvents))];
    const std::string line = lower(format_log_line(logger, "INFO", event, fields));
    const std::string lower_body = lower(body);
    // The prefix with its hyphen, plain or URL-encoded, is redacted wherever it stands,
    // so it cannot survive in any value (event names and keys never hold it).
    ASSERT_EQ(line.find("vc-"), std::string::npos) << "round " << round << "\nline " << line;
    ASSERT_EQ(line.find("vc%2d"), std::string::npos) << "round " << round << "\nline " << line;
    // No piece of the key's body survives, not even a short one.
    for (std::size_t at = 0; at + 8 <= lower_body.size(); ++at)
      ASSERT_EQ(line.find(lower_body.substr(at, 8)), std::string::npos)
          << "round " << round << " key " << key << "\nvalue " << target << "\nline " << line;
  }
}

}  // namespace
}  // namespace vc

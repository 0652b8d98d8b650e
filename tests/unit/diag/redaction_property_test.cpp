// Whatever surrounds it, in whatever field and letter case, a key never reaches a line;
// nor does a credential after a label the rules know.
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

  template <class T, std::size_t N>
  const T& one_of(const T (&items)[N]) {
    return items[pick(N)];
  }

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

  // A secret's body: one long run of letters and digits, as keys are, or shorter runs
  // joined by punctuation (a token or Base64 credentials), which no run rule catches.
  std::string random_body() {
    if (pick(2) == 0) return random_alnum(40);
    static const char* kJoins[] = {".", "_", "+", "/", "=", ":", "-", "~"};
    std::string s = random_alnum(6 + pick(20));
    for (std::size_t n = pick(3); n > 0; --n) s += std::string(one_of(kJoins)) + random_alnum(8 + pick(12));
    return s;
  }

  // The key prefix with its hyphen in any of the ways it is written.
  std::string random_prefix() {
    static const char* kHyphens[] = {"-", "%2d", "%2D", "%252d", "%252D", "\\u002d", "\\u002D", "\u2010"};
    return random_case("vc") + one_of(kHyphens);
  }

  // What stands between a label and its credential: white space, or control characters,
  // which the line shows as spaces.
  std::string random_separator() {
    static const std::string kSeparators[] = {" ", "  ", "\t", "\n", "\x01", "\x1f", "\x7f", std::string(1, '\0'),
                                              "\u0085", "\u0090", "\u00a0", "\u2003", " \x02"};
    std::string s = one_of(kSeparators);
    if (pick(3) == 0) s += one_of(kSeparators);
    return s;
  }

  std::string maybe(const std::string& s) { return pick(2) ? s : ""; }

  // A label the rules know, then the credential.
  std::string random_labelled(const std::string& body) {
    static const char* kQuotes[] = {"\"", "'"};
    const std::string quote = maybe(one_of(kQuotes));
    switch (pick(5)) {
      case 0:
        return random_case("bearer") + random_separator() + quote + body;
      case 1: {
        static const char* kSchemes[] = {"bearer", "basic"};
        return maybe(quote) + random_case("authorization") + maybe(quote) + maybe(random_separator()) +
               (pick(2) ? ":" : "=") + maybe(random_separator()) + quote + random_case(one_of(kSchemes)) +
               random_separator() + maybe(quote) + body;
      }
      case 2:
        return random_case("authorization") + (pick(2) ? ":" : "=") + maybe(random_separator()) + quote + body;
      default: {
        static const char* kLabels[] = {"token", "api_key", "api-key", "api key", "apikey", "api\x01key"};
        return maybe(quote) + random_case(one_of(kLabels)) + maybe(quote) + maybe(random_separator()) +
               (pick(2) ? ":" : "=") + maybe(random_separator()) + quote + body;
      }
    }
  }

  // Text of the kinds that surround values in real lines: words, punctuation, quotes,
  // control and white-space characters, non-ASCII text, bidirectional controls.
  std::vector<std::string> plain_pieces() const {
    return {"a",  "Z",  "7",  " ",  "  ", "\t", "\n", "\r\n", "\"", "'", "`",  "=",  ":",  "/",  "-",  "%",
            "_",  ".",  ",",  "{",  "}",  "[",  "]",  "\\",   "\u00a0", "\u2003", "\u200b", "\u00e9", "\u20ac",
            "\U0001F600", "\x01", "\x7f", "\xff", "error ", "/home/ann lee/", "%20", "vc", "v", "c-", "VC",
            "%2d", "%25", "\\u", "\u2010", "key", "tok", "\u202e", "\u2066"};
  }

  // Plain text, and the labels and payload markers as well.
  std::string random_context() {
    static const std::vector<std::string> pieces = [this] {
      std::vector<std::string> p = plain_pieces();
      for (const char* more : {"Authorization: Bearer ", "bearer ", "api_key=", "\"api-key\": \"", "token=",
                               "config file contents: ", "response body=", "x-api-key:", "Basic "})
        p.push_back(more);
      return p;
    }();
    return random_text(pieces);
  }

  // Plain text for before a label, ending in a word of its own and a space: a label
  // right before another (or letters joined to it) would take that label as its own
  // credential.
  std::string random_plain_context() {
    static const std::vector<std::string> pieces = plain_pieces();
    return random_text(pieces) + ". ";
  }

  std::string random_text(const std::vector<std::string>& pieces) {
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

  // The secret in its setting: a key anywhere (also right after a long run of letters
  // and digits), or a labelled credential after plain text.
  std::string random_secret_in_context(const std::string& body) {
    switch (pick(4)) {
      case 0:
        return random_plain_context() + random_labelled(body) + random_context();
      case 1:
        return random_context() + random_alnum(30 + pick(10)) + random_prefix() + body + random_context();
      default:
        return random_context() + random_prefix() + body + random_context();
    }
  }
};

TEST_F(KeyNeverLogged, InAnyFieldAnyCaseAnyContext) {
  static const char* kKeys[] = {"message", "model", "stack", "detail", "path", "input", "url", "error"};
  static const char* kEvents[] = {"ui_error", "connect", "panic", "key_check"};
  Logger logger;
  logger.home_pattern = build_home_pattern("/home/ann lee");

  for (int round = 0; round < 20000; ++round) {
    const std::string body = random_body();
    LogFields fields;
    std::size_t field_count = 1 + pick(3);
    for (std::size_t f = 0; f < field_count; ++f) fields.emplace_back(one_of(kKeys), random_context());
    auto& target = fields[pick(fields.size())].second;
    target = random_secret_in_context(body);
    if (pick(3) == 0) target += random_secret_in_context(body);  // twice in one value

    const std::string event = one_of(kEvents);
    const std::string line = lower(format_log_line(logger, "INFO", event, fields));
    const std::string lower_body = lower(body);
    // The prefix with its hyphen, however written, is redacted wherever it stands, so it
    // cannot survive in any value (event names and keys never hold it).
    for (const char* prefix : {"vc-", "vc%2d", "vc%252d", "vc\\u002d", "vc\\\\u002d", "vc\u2010"})
      ASSERT_EQ(line.find(prefix), std::string::npos) << "round " << round << "\nline " << line;
    // No piece of the body survives, not even a short one.
    for (std::size_t at = 0; at + 8 <= lower_body.size(); ++at)
      ASSERT_EQ(line.find(lower_body.substr(at, 8)), std::string::npos)
          << "round " << round << " body " << body << "\nvalue " << target << "\nline " << line;
  }
}

}  // namespace
}  // namespace vc

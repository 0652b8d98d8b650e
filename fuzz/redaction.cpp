// The redaction scanners against the RE2 patterns they stand in for, on any valid UTF-8
// value: the same secret matches one by one, the same text after replacement, the same
// payload cut; and the whole value rule against the same rules done with RE2 alone.
// Any difference aborts. On ill-formed bytes the scanners' results are unspecified, but
// they must still read only the value (the sanitizers watch) and move forward.
//
// The first byte picks how the rest becomes a value: as bytes (ill-formed UTF-8 repaired
// to U+FFFD), or byte by byte as pieces of the patterns (prefix letters, hyphens, quotes,
// white space, labels, markers, runs), which reach the corners far sooner. It also picks
// the field and the home folder.
//
// Seeds: fuzz/seeds/redaction.sh; fuzz/run.sh build-fuzz/fuzz/fuzz_redaction SECONDS.
#include <re2/re2.h>
#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/logger.hpp"
#include "core/diag/payload_scanner.hpp"
#include "core/diag/redaction.hpp"
#include "core/diag/secret_scanner.hpp"
#include "core/diag/utf8_text.hpp"
#include "platform/base/utf8.hpp"

namespace {

void check(bool ok, const char* what, std::string_view value) {
  if (ok) return;
  std::fprintf(stderr, "differs from RE2: %s\nvalue (%zu bytes): ", what, value.size());
  for (const unsigned char c : value) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

const std::vector<std::string>& pieces() {
  static const std::vector<std::string> p = {
      "v", "V", "c", "C", "vc", "VC", "-", "%2d", "%2D", "%2", "%", "\"", "'", "`", " ", "\t", "\n", "\r",
      "\v", "\f", "\u00a0", "\u0085", "\u1680", "\u2000", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f",
      "\u3000", "\u200b", "\ufeff", std::string(1, '\0'), "\x01", "\x1c", "\x7f", ":", "=", "_", ".", "/",
      "k", "K", "\u212A", "s", "S", "\u017F", "\u0130", "\u0131", "\u00e9", "\u6587", "\U0001F600", "0", "9",
      "x", "Z", "api", "API", "key", "Key", "token", "TOKEN", "bearer", "Bearer", "authorization",
      "Authorization", "api_key", "api-key", "api key", "to\u212Aen", "err value", "config", "uration",
      " content", "s", " file", "prompt", "http", "model", " response", " body", "~", "/home/ann lee", "%20",
      "0123456789abcdefABCDEF012345678", "0123456789abcdefABCDEF0123456789", "abcdefgh", "%252d", "%252D", "%25",
      "\\u002d", "\\u002D", "\\", "u002", "\u2010", "\u2011", "basic", "Basic", "ba\u017Fic",
      "0123456789abcdefABCDEF0123456", "\u202e", "\u2066"};
  return p;
}

// The ordered list of secret matches as RE2::GlobalReplace finds them.
std::vector<vc::TextSpan> re2_secrets(std::string_view text) {
  std::vector<vc::TextSpan> spans;
  re2::StringPiece m;
  std::size_t from = 0;
  while (from <= text.size() && vc::secret_pattern().Match(text, from, text.size(), RE2::UNANCHORED, &m, 1)) {
    const auto begin = static_cast<std::size_t>(m.data() - text.data());
    spans.push_back({begin, begin + m.size()});
    if (m.empty()) break;
    from = begin + m.size();
  }
  return spans;
}

// The value rule done with RE2 alone, as it was written before the scanners.
bool folds_to_space(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  return c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string reference_value(std::string_view event, std::string_view key, std::string_view raw,
                            const re2::RE2* home) {
  std::string value = vc::lossy_utf8(raw);
  bool model_redacted = false;
  if (key == "model" && !value.empty()) {
    for (const unsigned char c : value) {
      const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
      if (!allowed) model_redacted = true;
    }
    if (model_redacted) value = "[redacted]";
  }
  if (!model_redacted) {
    std::string folded;
    for (std::size_t i = 0; i < value.size();) {
      const std::size_t start = i;
      const char32_t c = vc::next_code_point(value, i);
      if (folds_to_space(c))
        folded += ' ';
      else
        folded.append(value, start, i - start);
    }
    value = folded;
    if (key == "message") RE2::Replace(&value, vc::payload_pattern(), "[redacted]");
    if (home) RE2::GlobalReplace(&value, *home, "~");
    RE2::GlobalReplace(&value, vc::secret_pattern(), "[redacted]");
  }
  std::size_t limit = vc::LOG_VALUE_MAX_BYTES;
  if (event == "ui_error" && key == "message") limit = vc::UI_ERROR_MESSAGE_MAX;
  if (event == "ui_error" && key == "stack") limit = vc::UI_ERROR_STACK_MAX;
  value.resize(vc::char_boundary_at_most(value, limit));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string value;
  if (choice & 1) {
    for (const unsigned char b : rest) value += pieces()[b % pieces().size()];
  } else {
    value = vc::lossy_utf8(rest);
  }

  // The secret scanner: each match, then the replaced text.
  std::vector<vc::TextSpan> scanned;
  for (auto m = vc::find_secret(value, 0); m; m = vc::find_secret(value, m->end)) {
    check(m->end > m->begin, "an empty secret match", value);
    scanned.push_back(*m);
  }
  check(scanned == re2_secrets(value), "secret matches", value);
  std::string replaced = value, expected = value;
  vc::replace_secrets(replaced);
  RE2::GlobalReplace(&expected, vc::secret_pattern(), "[redacted]");
  check(replaced == expected, "text with secrets replaced", value);

  // The payload scanner: where the first match starts.
  re2::StringPiece m;
  const bool found = vc::payload_pattern().Match(value, 0, value.size(), RE2::UNANCHORED, &m, 1);
  const auto cut = vc::find_payload(value);
  check(found == cut.has_value() && (!found || *cut == static_cast<std::size_t>(m.data() - value.data())),
        "payload start", value);

  // Ill-formed bytes as they are: read safely, each match moving forward.
  for (auto raw = vc::find_secret(rest, 0); raw; raw = vc::find_secret(rest, raw->end))
    check(raw->begin < raw->end && raw->end <= rest.size(), "a match on ill-formed bytes", rest);
  check(vc::find_payload(rest).value_or(0) <= rest.size(), "payload start on ill-formed bytes", rest);

  // The whole value rule, for one field and one home folder.
  static const char* const kKeys[] = {"message", "detail", "model", "stack"};
  static const char* const kEvents[] = {"connect", "ui_error"};
  static const char* const kHomes[] = {"/home/ann lee", "/", "a", "/Users/Zo\u00eb \u00d1", " x", "%20", "token"};
  static const std::vector<std::shared_ptr<const re2::RE2>> homes = [] {
    std::vector<std::shared_ptr<const re2::RE2>> h;
    for (const char* home : kHomes) h.push_back(vc::build_home_pattern(home));
    return h;
  }();
  const char* key = kKeys[(choice >> 1) % 4];
  const char* event = kEvents[(choice >> 3) % 2];
  const re2::RE2* home = (choice >> 4) < homes.size() ? homes[choice >> 4].get() : nullptr;
  check(vc::redact_log_value(event, key, rest, home) == reference_value(event, key, rest, home), "value rule",
        rest);
  if (choice & 1)
    check(vc::redact_log_value(event, key, value, home) == reference_value(event, key, value, home),
          "value rule on pieces", value);
  return 0;
}

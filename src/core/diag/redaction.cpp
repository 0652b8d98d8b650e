#include "core/diag/redaction.hpp"

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/brand/brand.hpp"
#include "core/diag/logger.hpp"
#include "core/diag/payload_scanner.hpp"
#include "core/diag/secret_scanner.hpp"
#include "core/diag/utf8_text.hpp"
#include "platform/unicode/white_space.hpp"
#include "platform/base/utf8.hpp"
#include "platform/base/fatal.hpp"

namespace vc {
namespace {

constexpr std::string_view kRedacted = "[redacted]";

std::string code_point_escape(UChar32 c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(c));
  return buf;
}

// The body of a character class holding every White_Space character. (RE2's \s is
// ASCII only.)
std::string white_space_class_body() {
  std::string body;
  for (const CodePointRange& r : white_space_ranges()) {
    body += code_point_escape(static_cast<UChar32>(r.first));
    if (r.last != r.first) {
      body += '-';
      body += code_point_escape(static_cast<UChar32>(r.last));
    }
  }
  return body;
}

// "[...]" of every White_Space character, and "[^...]" of a character that is neither
// white space nor one of the quotes that end a secret. (Built by appending: GCC 12
// misreads a prepend into a temporary as an overlapping copy.)
std::string white_space_class() {
  std::string c = "[";
  c += white_space_class_body();
  c += ']';
  return c;
}

std::string secret_char_class() {
  std::string c = "[^";
  c += white_space_class_body();
  c += "\"'`]";
  return c;
}

// A letter matched in either ASCII case only. RE2's (?i) also folds K into the Kelvin
// sign and s into the long s, which these rules do not mean.
std::string ascii_either_case(char c) {
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
  if (!upper && !lower) return RE2::QuoteMeta(std::string_view(&c, 1));
  const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
  const char u = static_cast<char>(l - 'a' + 'A');
  return std::string("[") + l + u + "]";
}

RE2::Options pattern_options(bool case_sensitive) {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingUTF8);
  o.set_case_sensitive(case_sensitive);
  o.set_log_errors(false);
  // Room for the DFA on long values dense with candidates, so it never falls back to
  // the slower NFA.
  o.set_max_mem(64 << 20);
  return o;
}

const RE2* compile_or_die(const std::string& text, bool case_sensitive, const char* fatal_message) {
  auto* re = new RE2(text, pattern_options(case_sensitive));
  if (!re->ok()) fatal(fatal_message);
  return re;
}

std::string secret_pattern_text() {
  const std::string ws = white_space_class();
  const std::string secret_char = secret_char_class();
  const std::string& prefix = key_prefix();
  // The hyphen as typed, URL-encoded once or twice, as a JSON escape, or as the
  // Unicode hyphen that text editors put in its place.
  const std::string key = ascii_either_case(prefix.at(0)) + ascii_either_case(prefix.at(1)) +
                          "(?:-|%2[dD]|%252[dD]|\\\\u002[dD]|\\x{2010})" + secret_char + "*";
  // A key right after letters or digits that its own letters make a long run: the run
  // and the key go together, or the run would end at the hyphen and leave the key.
  const std::string run_then_key = "[0-9A-Za-z]{30,}" + key;
  const std::string run = "[0-9A-Za-z]{32,}";
  // RE2's \b is ASCII: a non-ASCII letter before a label counts as a boundary, so such
  // a label is redacted too; it never misses one a Unicode boundary would find.
  const std::string sign = ws + "*['\"]?" + ws + "*[:=]" + ws + "*['\"]?";
  const std::string label =
      "\\b(?i:authorization" + sign + "(?:(?:bearer|basic)" + ws + "+['\"]?)?" +
      "|bearer" + ws + "+['\"]?" +
      "|(?:api[_ -]?key|token)" + sign + ")" + secret_char + "+";
  return "(?:" + key + ")|(?:" + run_then_key + ")|(?:" + run + ")|(?:" + label + ")";
}

std::string payload_pattern_text() {
  const std::string ws = white_space_class();
  return "(?s)\\b(?:err value"
         "|config(?:uration)?(?: contents?| file contents?)?"
         "|prompt"
         "|(?:http|model) response(?: body)?"
         "|response body)['\"]?" +
         ws + "*[:=].*";
}

bool model_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == ':' || c == '_';
}

bool folds_to_space(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  if (c < 0x80) return c == ' ';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// In place: every replacement is one space for one character of one to three bytes,
// so the text only shrinks.
void fold_controls_and_white_space(std::string& value) {
  const std::size_t size = value.size();
  std::size_t read = find_non_ascii_or_control(value, 0), write = read;
  while (read < size) {
    const auto b = static_cast<unsigned char>(value[read]);
    if (b < 0x80) {
      value[write++] = ' ';  // a control character or DEL
      ++read;
    } else {
      const std::size_t start = read;
      // Most characters cannot fold (their lead byte begins no C1 control and no white
      // space): they go over without being decoded.
      bool folds = false;
      if (b == 0xC2 || may_start_white_space(b))
        folds = folds_to_space(next_code_point(value, read));
      else
        read = std::min(size, read + (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2));
      if (folds) {
        value[write++] = ' ';
      } else {
        for (std::size_t k = start; k < read; ++k) value[write++] = value[k];
      }
    }
    const std::size_t plain_end = find_non_ascii_or_control(value, read);
    if (write != read) std::memmove(value.data() + write, value.data() + read, plain_end - read);
    write += plain_end - read;
    read = plain_end;
  }
  value.resize(write);
}

// What RE2::GlobalReplace with "~" makes of `text`, or none when the home does not
// occur. The output is allocated once: a match is never shorter than "~".
std::optional<std::string> home_replaced(std::string_view text, const RE2& home) {
  re2::StringPiece match;
  if (!home.Match(text, 0, text.size(), RE2::UNANCHORED, &match, 1)) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  do {
    // A home text is never empty, nor is a match of it; should one be, RE2's own loop
    // (which steps over empty matches) does the work.
    if (match.empty()) {
      std::string all(text);
      RE2::GlobalReplace(&all, home, "~");
      return all;
    }
    const auto begin = static_cast<std::size_t>(match.data() - text.data());
    out.append(text.substr(done, begin - done));
    out += '~';
    done = begin + match.size();
  } while (home.Match(text, done, text.size(), RE2::UNANCHORED, &match, 1));
  out.append(text.substr(done));
  return out;
}

bool model_text(std::string_view text) {
  for (const unsigned char c : text)
    if (!model_char(c)) return false;
  return true;
}

std::size_t value_limit(std::string_view event, std::string_view key) {
  if (event == "ui_error") {
    if (key == "message") return UI_ERROR_MESSAGE_MAX;
    if (key == "stack") return UI_ERROR_STACK_MAX;
  }
  return LOG_VALUE_MAX_BYTES;
}

}  // namespace

const re2::RE2& secret_pattern() {
  static const RE2* re = compile_or_die(secret_pattern_text(), true, "diagnostic redaction regex");
  return *re;
}

const re2::RE2& payload_pattern() {
  static const RE2* re = compile_or_die(payload_pattern_text(), false, "diagnostic payload regex");
  return *re;
}

std::shared_ptr<const re2::RE2> build_home_pattern(std::string_view home_text) {
  // Values are folded before the home is looked for; so is the home.
  std::string home = lossy_utf8(home_text);
  fold_controls_and_white_space(home);
  if (home.empty()) return nullptr;
  std::string text;
  for (unsigned char c : home) {
    if (c == ' ')
      text += "(?: |%20)";
    else if (c < 0x80 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
      text += std::string("\\") + static_cast<char>(c);
    else
      text.push_back(static_cast<char>(c));
  }
  auto re = std::make_shared<const RE2>(text, pattern_options(true));
  if (!re->ok()) fatal("escaped home path");
  return re;
}

std::string redact_log_value(std::string_view event, std::string_view key, std::string_view raw,
                             const re2::RE2* home_pattern) {
  // One copy of a long value: the rules work on it in place, and only a home folder
  // found in it makes another.
  std::string value = is_well_formed_utf8(raw) ? std::string(raw) : lossy_utf8(raw);
  if (key == "model" && !value.empty() && !model_text(value)) {
    value = kRedacted;
  } else {
    // Folding comes first: a control character reads as a space in the line, so every
    // rule must take it for one ("Bearer\x01secret" is a bearer token).
    fold_controls_and_white_space(value);
    // The scanners find the patterns' matches; the patterns are still built, and
    // checked, at first use: they are the rules the scanners are tested against.
    if (key == "message") {
      payload_pattern();
      if (const auto at = find_payload(value)) {
        value.resize(*at);
        value += kRedacted;
      }
    }
    if (home_pattern) {
      if (auto replaced = home_replaced(value, *home_pattern)) value = std::move(*replaced);
    }
    secret_pattern();
    replace_secrets(value);
  }
  value.resize(char_boundary_at_most(value, value_limit(event, key)));
  return value;
}

}  // namespace vc
